// quillory_bench <subcommand> <arguments>: times the library's operations on generated notes
// stores. Every timing subcommand prints one line starting with "result" and made of key=value
// pairs, which run.sh reads; errors go to stderr with exit code 1.
//
// A new operation is one run function (declared in commands.h) and one row in kCommands.

#include "commands.h"

#include "platform/failure.h"
#include "platform/heap.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {
// Maps a subcommand name to its run function and turns the outcome into the process exit code.
// main() looks the name up in this table, builds the kind of Qt application that the row's
// needsGui asks for, and hands the remaining arguments to the row's function. The run functions
// check those arguments through argumentAt() and positiveArgument(), which throw UsageError, so
// that main() alone prints the message and the usage. The usage text is built from the same rows,
// so a row added here is both callable and listed.
const Command kCommands[] = {
    {"generate", "<folder> <count> [seed] [bodies]",
     "write a program folder with the group Default holding <count> notes", false, runGenerate},
    {"fill", "<folder>", "give every note of Default a body file (empty where it had none)", false,
     runFill},
    {"read", "<folder> <repeats> [group]", "time ReadNotesIndex", false, runRead},
    {"write", "<folder> <repeats> [group]", "time WriteNotesIndex (crash-safe, with its fsyncs)",
     false, runWrite},
    {"search", "<folder> <repeats> <text>", "time btn12Change leaving <text> in the search box",
     true, runSearch},
    {"textsearch", "<folder> <repeats> <text> [nocache]",
     "time the search of titles and text for <text>: its first rows and its whole result, "
     "the cache's build and size",
     true, runTextSearch},
    {"startup", "<folder>", "start the main window and quit once the list is painted", true,
     runStartup},
    {"save", "<folder> <repeats>", "time Save of the top note opened as by View", true, runSave},
    {"delete", "<folder> <repeats> [rows]", "time DeleteNote of the top rows (1000)", true,
     runDelete},
    {"move", "<folder> <repeats>", "time MoveToGroupClick of the top 1000 rows to Other", true,
     runMove},
    {"remove", "<folder> <group>", "time RemoveGroup of <group>, once", true, runRemove},
    {"once", "<folder> <delete|move> <rows>",
     "the command on the top rows once, store left changed, for a peak memory", true, runOnce},
    {"look", "<folder> <repeats>",
     "time the look for conflict copies and the longest wait of the window's events", true,
     runLook},
    {"merge", "<folder> <repeats> <kind> <count>",
     "time a merge of conflict copies: a huge index copy, many groups, many body copies", false,
     runMerge},
    {"keep", "<folder> <trash entries> [notes with versions]",
     "write a trash of deleted notes, and three earlier versions of each of the top notes", false,
     runKeep},
    {"trashwindow", "<folder> <repeats>",
     "time the window of deleted notes from its menu entry to its painted list", true,
     runTrashWindow},
    {"settle", "<folder> <repeats>",
     "time SettleCutShortDeletes, which a start runs once the list is painted", false, runSettle},
    {"keystroke", "<folder> <repeats> <draft|nodraft>",
     "time one key typed into a 5 MB body, with or without the draft", true, runKeystroke},
};

// Goes to stderr, which keeps stdout free for the result lines.
void printUsage() {
    std::fprintf(stderr, "usage: quillory_bench <subcommand> <arguments>\n\n");
    // The widths only pad: a longer name such as "trashwindow" (11 characters) is printed whole
    // and shifts its row.
    for (const Command& command : kCommands)
        std::fprintf(stderr, "  %-10s %-34s %s\n", command.name, command.arguments,
                     command.summary);
}

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// for the whole run.
const Command* findCommand(const QString& name) {
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}
} // namespace

// Returns a reference into args, so the caller's list must outlive it and stay unchanged. The
// index counts from 0 after the subcommand's name and must not be negative.
const QString& argumentAt(const QStringList& args, int index, const char* what) {
    if (index >= args.size())
        throw UsageError{QStringLiteral("missing argument <%1>").arg(QLatin1String(what))};
    return args[index];
}

int positiveArgument(const QStringList& args, int index, const char* what) {
    bool ok = false;
    // A missing argument throws inside argumentAt(), so args[index] in the message below is in
    // range.
    const int value = argumentAt(args, index, what).toInt(&ok);
    // ok is false for text such as "12x" and for numbers beyond int such as 3000000000; "0" and
    // "-5" parse but fail the second test.
    if (!ok || value <= 0)
        throw UsageError{QStringLiteral("<%1> must be a positive number, not \"%2\"")
                             .arg(QLatin1String(what), args[index])};
    return value;
}

int main(int argc, char** argv) {
    // Measured as the program runs.
    tuneHeap();
    if (argc < 2) {
        printUsage();
        return 1;
    }
    // Looked up before any application object exists, because the row decides which kind to build.
    const Command* command = findCommand(QString::fromLocal8Bit(argv[1]));
    if (!command) {
        std::fprintf(stderr, "unknown subcommand \"%s\"\n\n", argv[1]);
        printUsage();
        return 1;
    }
    // Operations on windows need a QApplication; the others run without a display.
    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    // Filled after the application is built, since QApplication removes the options it knows from
    // argv and lowers argc: "search -platform offscreen dir 5 x" leaves dir, 5, x.
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        // app is declared outside the try block, so it outlives whatever windows the run function
        // creates, also when an exception unwinds them.
        return command->run(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quillory_bench %s: %s\n\n", command->name, qPrintable(error.text));
        printUsage();
    } catch (const Failure& failure) {
        // The arguments were not at fault here, so the usage is left out.
        std::fprintf(stderr, "quillory_bench %s: %s\n", command->name, failure.what());
    }
    // Reached only from the two handlers above.
    return 1;
}
