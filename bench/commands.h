#pragma once

#include <QStringList>

// One subcommand of quillory_bench. run() gets the arguments after the subcommand's name and
// returns the exit code; a Failure or a usage error thrown from it ends the program with 1.
struct Command {
    const char* name;
    const char* arguments; // shown in the usage text
    const char* summary;
    bool needsGui; // a QApplication instead of a QCoreApplication
    int (*run)(const QStringList& args);
};

// Thrown for wrong arguments; main() prints the text and the usage.
struct UsageError {
    QString text;
};

// Argument helpers shared by the subcommands.
const QString& argumentAt(const QStringList& args, int index, const char* what);
int positiveArgument(const QStringList& args, int index, const char* what);

int runGenerate(const QStringList& args);
int runFill(const QStringList& args);
int runRead(const QStringList& args);
int runWrite(const QStringList& args);
int runSearch(const QStringList& args);
int runTextSearch(const QStringList& args);
int runStartup(const QStringList& args);
int runSave(const QStringList& args);
int runDelete(const QStringList& args);
int runMove(const QStringList& args);
int runRemove(const QStringList& args);
int runOnce(const QStringList& args);
int runLook(const QStringList& args);
int runMerge(const QStringList& args);
int runKeystroke(const QStringList& args);
int runKeep(const QStringList& args);
int runTrashWindow(const QStringList& args);
int runSettle(const QStringList& args);
