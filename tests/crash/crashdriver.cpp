// Works on a notes store through the main window's toolbar and menus, step after step, so that a
// test can kill it, fill its disk or fail its syncs at any point and then look at the files.
//   crashdriver <program folder> <seed> <steps>     (steps < 0: until killed)
// Before each step it prints "step <n>", after it "done <n>", and every error box it would have
// shown as "error <text>". Some steps type into an editor without saving, its draft written
// again and again meanwhile. The same seed and folder contents give the same steps.
#include "editorrun.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "ui/editor/draftkeeper.h"
#include "windowhelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <random>

namespace {
void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Driver {
public:
    Driver(unsigned seed) : m_random(seed) {}

    void step(int n) {
        const int rows = window.lv1->model()->rowCount();
        switch (pick(9)) {
        case 0:
        case 1:
            writeNote(n, false);
            break;
        case 2:
            if (rows > 0)
                writeNote(n, true);
            break;
        case 3:
            if (rows > 0) {
                selectSome(rows);
                prompts.confirmations = {true};
                window.btn3->click();
            }
            break;
        case 4:
            if (rows > 0 && Groups.size() > 1) {
                selectSome(rows);
                window.pm3Popup();
                QList<QAction*> targets;
                for (QAction* entry : window.MovetoGroup1->actions())
                    if (entry->isEnabled())
                        targets.append(entry);
                if (!targets.isEmpty())
                    targets[pick(int(targets.size()))]->trigger();
            }
            break;
        case 5:
            if (Groups.size() < 4) {
                prompts.texts = {QStringLiteral("Group %1").arg(n)};
                window.btn9->click();
            } else {
                prompts.texts = {Groups[1 + pick(int(Groups.size()) - 1)]};
                prompts.confirmations = {true};
                window.btn11->click();
            }
            break;
        case 6:
            if (!window.pm1->actions().isEmpty())
                window.pm1->actions()[pick(int(window.pm1->actions().size()))]->trigger();
            break;
        case 7:
        case 8:
            typeWithoutSaving(rows > 0 && pick(2) == 0);
            break;
        }
        for (const ScriptedPrompts::Shown& box : std::as_const(prompts.shown))
            if (box.kind == QLatin1String("error"))
                say(QStringLiteral("error ") + box.text.simplified());
        prompts.shown.clear();
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    void selectSome(int rows) {
        QList<int> chosen;
        for (int i = 1 + pick(3); i > 0; --i)
            chosen.append(pick(rows));
        selectRows(window, chosen);
    }

    // A new note, or an edit of an existing one: title and body name the step, and every body
    // ends with "end" so that a cut-off file would show.
    void writeNote(int n, bool existing) {
        if (existing)
            selectRows(window, {pick(window.lv1->model()->rowCount())});
        // Through the toolbar, as a user would: a failure ends in the error box.
        runEditor([&] { (existing ? window.btn7 : window.btn1)->click(); },
                  [&](TForm2& editor) {
                      editor.edt1->setText(QStringLiteral("note %1").arg(n));
                      editor.RichEdit1->setPlainText(
                          QStringLiteral("body %1\n%2end").arg(n).arg(QString(pick(12000), 'x')));
                      editor.btn1->click();
                      prompts.answers = {Prompts::Answer::No};
                      editor.close();
                  });
    }

    // Keys typed for a while into a new note or an existing one, its draft written again and
    // again meanwhile, and the editor closed without saving.
    void typeWithoutSaving(bool existing) {
        if (existing)
            selectRows(window, {pick(window.lv1->model()->rowCount())});
        runEditor([&] { (existing ? window.btn7 : window.btn1)->click(); },
                  [&](TForm2& editor) {
                      editor.RichEdit1->setPlainText(
                          QString(QString(70, 'y') + '\n').repeated(pick(3000)));
                      QElapsedTimer typing;
                      typing.start();
                      const int duration = 100 + pick(300);
                      while (typing.elapsed() < duration) {
                          QKeyEvent key(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, "t");
                          QApplication::sendEvent(editor.RichEdit1, &key);
                          QApplication::processEvents(QEventLoop::AllEvents, 5);
                      }
                      prompts.answers = {Prompts::Answer::No};
                      editor.close();
                  });
    }

    std::mt19937 m_random;
    ScriptedPrompts prompts;

public:
    TQuilloryMF window;
};
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4)
        return 2;
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    // Drafts written many times a step, so that kills land in their writes.
    setDraftTiming({10, 30, true});
    const int steps = std::atoi(argv[3]);
    Driver driver(unsigned(std::atoi(argv[2])));
    for (int n = 0; steps < 0 || n < steps; ++n) {
        say(QStringLiteral("step %1").arg(n));
        driver.step(n);
        say(QStringLiteral("done %1").arg(n));
    }
    return 0;
}
