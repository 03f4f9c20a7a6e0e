// Runs one command on a store, so that a test can kill it at every point and look at the files:
//   commanddriver <program folder> <command>
// where command is one of: add (a new note saved through the editor), delete (every note of the
// active group), move (every note of the active group into Work), removegroup (Work, with -Group)
// and merge (the conflict copies in the active group's folder). It prints "running" right before
// the command and "done" after it.
#include "editorrun.h"
#include "platform/programfolder.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "store/sync/copynames.h"
#include "store/sync/mergecopies.h"
#include "ui/main/main.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <cstdio>

namespace {
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The conflict copies in the active group's folder, as the window's look finds them.
FoundCopies copiesInActiveGroup(const QString& programFolder) {
    FoundCopies found;
    const QString group = ActiveGroupName();
    for (const QString& name : QDir(programFolder + "/Notes/" + group).entryList(QDir::Files)) {
        if (mayBeConflictCopy(name))
            found.groups[group] << name;
    }
    for (const QString& name : QDir(programFolder + "/Notes").entryList(QDir::Dirs))
        found.folders << name;
    return found;
}
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    const QString command = QString::fromLocal8Bit(argv[2]);
    setProgramFolder(programFolder);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    say("running");
    if (command == "add") {
        runEditor([&] { window.btn1->click(); },
                  [&](TForm2& editor) {
                      editor.edt1->setText("new note");
                      editor.RichEdit1->setPlainText("body new\nend");
                      editor.btn1->click();
                      prompts.answers = {Prompts::Answer::No};
                      editor.close();
                  });
    } else if (command == "delete") {
        window.lv1->selectAll();
        prompts.confirmations = {true};
        window.btn3->click();
    } else if (command == "move") {
        window.lv1->selectAll();
        window.pm3Popup();
        for (QAction* entry : window.MovetoGroup1->actions()) {
            if (Groups.value(entry->data().toInt()) == "Work")
                entry->trigger();
        }
    } else if (command == "removegroup") {
        prompts.texts = {"Work"};
        prompts.confirmations = {true};
        window.btn11->click();
    } else if (command == "merge") {
        mergeConflictCopies(copiesInActiveGroup(programFolder));
    } else {
        return 2;
    }
    say("done");
    for (const ScriptedPrompts::Shown& box : std::as_const(prompts.shown)) {
        if (box.kind == QLatin1String("error"))
            return 1;
    }
    return 0;
}
