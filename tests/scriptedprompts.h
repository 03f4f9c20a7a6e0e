#pragma once

#include "platform/prompts.h"

#include <QList>
#include <QStringList>

// Prompts that answer from a script and record every box they were asked to show.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        QString kind; // "confirm", "question", "inform", "ask", "error"
        QString caption;
        QString text;
    };

    ScriptedPrompts() { setPrompts(this); }
    ~ScriptedPrompts() override { setPrompts(nullptr); }

    bool confirm(QWidget*, const QString& text) override {
        shown.append({"confirm", "Confirm", text});
        return !confirmations.isEmpty() && confirmations.takeFirst();
    }

    Answer askYesNoCancel(QWidget*, const QString& text) override {
        shown.append({"question", "Confirm", text});
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }

    void inform(QWidget*, const QString& caption, const QString& text) override {
        shown.append({"inform", caption, text});
    }

    QString askText(QWidget*, const QString& caption, const QString& prompt) override {
        shown.append({"ask", caption, prompt});
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }

    void showError(QWidget*, const QString& text) override {
        shown.append({"error", applicationTitle(), errorBoxText(text)});
    }

    QStringList kinds() const {
        QStringList result;
        for (const Shown& box : shown)
            result.append(box.kind);
        return result;
    }

    QStringList texts;         // answers of askText, in order
    QList<bool> confirmations; // answers of confirm, in order; No when none is left
    QList<Answer> answers;     // answers of askYesNoCancel; Cancel when none is left
    QList<Shown> shown;
};
