#include "commands.h"
#include "timing.h"

#include "platform/programfolder.h"
#include "store/indexfiles.h"

#include <QFileInfo>

// Operations on the notes store of a generated program folder. Each takes
// <folder> <repeats> [group] and times the library routine alone, in process.

namespace {
struct StoreArguments {
    QString folder;
    int repeats;
    QString group;
};

StoreArguments storeArguments(const QStringList& args) {
    StoreArguments parsed{argumentAt(args, 0, "folder"), positiveArgument(args, 1, "repeats"),
                          args.size() > 2 ? args[2] : QStringLiteral("Default")};
    setProgramFolder(QFileInfo(parsed.folder).absoluteFilePath());
    return parsed;
}

QString sizeFields(const NArray& rows) { return QStringLiteral("rows=%1").arg(rows.size()); }
} // namespace

int runRead(const QStringList& args) {
    const StoreArguments a = storeArguments(args);
    NArray rows;
    // The previous repeat's rows are freed before the clock starts: a reload frees the old list
    // too, but that is not part of reading the file.
    const Timings timings = measure(
        1, a.repeats, [&] { rows = ReadNotesIndex(a.group); }, [&] { rows = NArray(); });
    reportTimings(QStringLiteral("read"), sizeFields(rows), timings);
    return 0;
}

int runWrite(const QStringList& args) {
    const StoreArguments a = storeArguments(args);
    // The same rows are written back each time, so the file stays the generated one. As the
    // commands write, over the file as it was read, which must still be there.
    FileStamp stamp;
    const NArray rows = ReadNotesIndex(a.group, &stamp);
    const Timings timings =
        measure(1, a.repeats, [&] { stamp = WriteNotesIndex(a.group, rows, &stamp); });
    reportTimings(QStringLiteral("write"), sizeFields(rows), timings);
    return 0;
}
