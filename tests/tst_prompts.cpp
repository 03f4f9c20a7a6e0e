/*
 * Checks that Enter presses the button that has the focus in each box that prompts() shows, not
 * merely some default button. focusedButtonTakesEnter() turns the reply of a box into a word, and
 * answerByKey() works the box from a timer while the call that shows it is still blocking. Each
 * row names a box, a button and the word expected, and is tried with three forms of the Enter key.
 */
#include "platform/prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {
// Shows a box through prompts() and, while it is up, gives the focus to one of its buttons
// and presses a key there, as a user would. What the box gave back, in words, or that the key
// left it open.
QString answerByKey(const std::function<QString()>& show, QDialogButtonBox::StandardButton which,
                    Qt::Key key, Qt::KeyboardModifiers modifiers) {
    bool stayedOpen = false;
    // The timer must be set before show(), which does not return until the box is closed. It fires
    // in the event loop of the box, while the locals captured by reference still exist.
    QTimer::singleShot(0, [&] {
        // With no modal box up this is null, and so are the pointers taken from it below; then
        // nothing is pressed.
        QWidget* box = QApplication::activeModalWidget();
        auto* buttons = box ? box->findChild<QDialogButtonBox*>() : nullptr;
        QPushButton* button = buttons ? buttons->button(which) : nullptr;
        // A text field, where there is one, is filled first, so that OK has something to give back
        // and Cancel something to drop.
        if (auto* text = box ? box->findChild<QLineEdit*>() : nullptr)
            text->setText(QStringLiteral("typed"));
        if (button) {
            box->activateWindow();
            // A widget gets the keyboard focus only in an active window. If the window does not
            // become active no key is sent, and the result is "<still open>".
            if (QTest::qWaitForWindowActive(box)) {
                button->setFocus();
                QTest::keyClick(button, key, modifiers);
            }
        }
        stayedOpen = box && box->isVisible();
        // A box that the key left open has to be closed here, or show() would never return and the
        // test would hang.
        if (stayedOpen)
            box->close();
    });
    const QString answer = show();
    // Closing the box by hand also yields an answer, perhaps the very "no" or "Cancel" that a row
    // expects, so that answer is replaced.
    return stayedOpen ? QStringLiteral("<still open>") : answer;
}
} // namespace

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    void focusedButtonTakesEnter_data();
    void focusedButtonTakesEnter();
};

// The box names are keys of the map in focusedButtonTakesEnter(). The button travels as an int and
// is cast back there.
void TestPrompts::focusedButtonTakesEnter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    QTest::newRow("confirm, Yes") << "confirm" << int(QDialogButtonBox::Yes) << "yes";
    QTest::newRow("confirm, No") << "confirm" << int(QDialogButtonBox::No) << "no";
    QTest::newRow("question, No") << "question" << int(QDialogButtonBox::No) << "No";
    QTest::newRow("question, Cancel") << "question" << int(QDialogButtonBox::Cancel) << "Cancel";
    QTest::newRow("question, Yes") << "question" << int(QDialogButtonBox::Yes) << "Yes";
    QTest::newRow("input, OK") << "input" << int(QDialogButtonBox::Ok) << "typed";
    QTest::newRow("input, Cancel") << "input" << int(QDialogButtonBox::Cancel) << "";
    // These boxes return nothing. "shown" says that the call came back after the key.
    QTest::newRow("information, OK") << "information" << int(QDialogButtonBox::Ok) << "shown";
    QTest::newRow("error, OK") << "error" << int(QDialogButtonBox::Ok) << "shown";
}

void TestPrompts::focusedButtonTakesEnter() {
    QFETCH(QString, box);
    QFETCH(int, button);
    QFETCH(QString, answer);
    // Each entry shows one box and puts its reply into the words used in the table, so that
    // replies of different types can be compared alike.
    const std::map<QString, std::function<QString()>> boxes = {
        {"confirm", [] { return QString(prompts().confirm(nullptr, "Sure?") ? "yes" : "no"); }},
        {"question",
         [] {
             switch (prompts().askYesNoCancel(nullptr, "Save?")) {
             case Prompts::Answer::Yes:
                 return QStringLiteral("Yes");
             case Prompts::Answer::No:
                 return QStringLiteral("No");
             default:
                 return QStringLiteral("Cancel");
             }
         }},
        {"input", [] { return prompts().askText(nullptr, "Group+", "Enter group name."); }},
        {"information",
         [] {
             prompts().inform(nullptr, "Info", "Said.");
             return QStringLiteral("shown");
         }},
        {"error",
         [] {
             prompts().showError(nullptr, "Failed");
             return QStringLiteral("shown");
         }},
    };
    // Return and Enter are different keys to Qt, and the Enter of a numeric keypad also carries
    // the keypad modifier. A check for one of them would miss the others.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier}};
    // The box is shown anew for each key, since a key that works closes it.
    for (const auto& [key, modifiers] : keys) {
        const QString given =
            answerByKey(boxes.at(box), QDialogButtonBox::StandardButton(button), key, modifiers);
        QCOMPARE(given, answer);
    }
}

// The boxes are widgets, so this main() has to create a full QApplication.
QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
