// Moves every note of the active group into the group named, through the list's menu, so that a
// test can kill it anywhere in the move and look at the files:
//   movedriver <program folder> <target group>
// It prints "moving" right before the move and "done" after it.
#include "platform/programfolder.h"
#include "scriptedprompts.h"
#include "store/helper.h"
#include "ui/main/main.h"

#include <QApplication>
#include <QMenu>
#include <QTableView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    const QString target = QString::fromLocal8Bit(argv[2]);
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.lv1->selectAll();
    window.pm3Popup();
    for (QAction* entry : window.MovetoGroup1->actions()) {
        if (Groups.value(entry->data().toInt()) == target) {
            std::printf("moving\n");
            std::fflush(stdout);
            entry->trigger();
            std::printf("done\n");
            return prompts.shown.isEmpty() ? 0 : 1;
        }
    }
    return 2;
}
