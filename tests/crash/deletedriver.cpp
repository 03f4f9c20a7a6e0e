// Deletes every note of the active group with the toolbar's Delete, so that a test can kill it
// anywhere in the delete and look at the files:
//   deletedriver <program folder>
// It prints "deleting" right before the delete and "done" after it.
#include "platform/programfolder.h"
#include "scriptedprompts.h"
#include "ui/main/main.h"

#include <QApplication>
#include <QTableView>
#include <QToolButton>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    ScriptedPrompts prompts;
    TQuilloryMF window;
    window.lv1->selectAll();
    prompts.confirmations = {true};
    std::printf("deleting\n");
    std::fflush(stdout);
    window.btn3->click();
    std::printf("done\n");
    return prompts.kinds() == QStringList({"confirm"}) ? 0 : 1;
}
