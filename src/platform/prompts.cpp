/*
 * Puts questions, notices and errors to the user in modal Qt boxes unless one shared pointer names
 * another object to answer. setPrompts() writes that pointer and prompts() reads it on each call,
 * so a change counts from the next call, while a reference obtained earlier still leads to the old
 * object.
 */
#include "platform/prompts.h"

#include "platform/buttonenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {
const QString kConfirm = QStringLiteral("Confirm");

class QtPrompts : public Prompts {
public:
    bool confirm(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, kConfirm, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    bool confirmYesByDefault(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, kConfirm, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    }

    Answer askYesNoCancel(QWidget* parent, const QString& text) override {
        switch (QMessageBox::question(parent, kConfirm, text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // Escape and the window's close button end here too, since Qt maps them to Cancel.
        default:
            return Answer::Cancel;
        }
    }

    void inform(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox::information(parent, caption, text);
    }

    QString askText(QWidget* parent, const QString& caption, const QString& prompt) override {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
        // Callers testing isEmpty() cannot tell Cancel from OK on an empty field.
        return ok ? text : QString();
    }

    void showError(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, applicationTitle(), errorBoxText(text));
    }
};

Prompts*& replacedPrompts() {
    static Prompts* replaced = nullptr;
    return replaced;
}
} // namespace

Prompts& prompts() {
    static QtPrompts qtPrompts;
    Prompts* replaced = replacedPrompts();
    if (replaced)
        return *replaced;
    letFocusedButtonsTakeEnter();
    return qtPrompts;
}

// Only the pointer is stored, so the object must live until another call replaces it.
void setPrompts(Prompts* replacement) {
    replacedPrompts() = replacement;
}

QString errorBoxText(const QString& text) {
    // "Retry?" becomes "Retry?." because "?" (63) lies above "." (46), while "Stop!" stays, "!"
    // being 33; the empty check guards back().
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

QString applicationTitle() {
    const QString fileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // "MyApp.v2.exe" is cut to "MyApp" and becomes "Myapp"; a small first letter stays small.
    const QString name = fileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}
