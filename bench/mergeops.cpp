#include "commands.h"
#include "timing.h"

#include "platform/programfolder.h"
#include "store/sync/mergecopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// merge <folder> <repeats> <index|groups|bodies> <count>: one merge of what a sync engine
// leaves, on a folder made by generate, the copies put back before each repeat (untimed):
//   index   a copy of Default's index holding the same rows (a huge copy that adds nothing)
//   groups  a root index of <count> more groups, each with its folder, and a copy of it
//   bodies  <count> body copies of Default's notes 1..<count>, each another text
// The merge runs beside the window in the program; this is its cost alone.

namespace {
const QString kCopy = QStringLiteral(".sync-conflict-20261216-121237-BENCHAA");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw UsageError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}
} // namespace

int runMerge(const QStringList& args) {
    const QString folder = QFileInfo(argumentAt(args, 0, "folder")).absoluteFilePath();
    const int repeats = positiveArgument(args, 1, "repeats");
    const QString kind = argumentAt(args, 2, "kind");
    const int count = positiveArgument(args, 3, "count");
    setProgramFolder(folder);
    const QString notes = folder + QStringLiteral("/Notes");
    const QString group = notes + QStringLiteral("/Default");
    const QByteArray index = readFile(group + QStringLiteral("/Index.txt"));
    FoundCopies found;
    std::function<void()> prepare;
    if (kind == QLatin1String("index")) {
        const QString name = QStringLiteral("Index") + kCopy + QStringLiteral(".txt");
        found.groups.insert(QStringLiteral("Default"), {name});
        prepare = [=] { writeFile(group + QLatin1Char('/') + name, index); };
    } else if (kind == QLatin1String("groups")) {
        QByteArray root = "Default\r\nOther\r\n";
        found.folders = QStringList{QStringLiteral("Default"), QStringLiteral("Other")};
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("Group %1").arg(i);
            QDir().mkpath(notes + QLatin1Char('/') + name);
            root += name.toUtf8() + "\r\n";
            found.folders.append(name);
        }
        writeFile(notes + QStringLiteral("/Index.txt"), root);
        const QString name = QStringLiteral("Index") + kCopy + QStringLiteral(".txt");
        found.root = QStringList{name};
        prepare = [=] { writeFile(notes + QLatin1Char('/') + name, root); };
    } else if (kind == QLatin1String("bodies")) {
        for (int id = 1; id <= count; ++id)
            found.groups[QStringLiteral("Default")].append(QString::number(id) + kCopy);
        // The notes the last repeat added go, so that every repeat merges into the same store.
        const qsizetype listed = index.count("\r\n");
        prepare = [=] {
            writeFile(group + QStringLiteral("/Index.txt"), index);
            for (qsizetype id = listed + 1; id <= listed + count; ++id)
                QFile::remove(group + QLatin1Char('/') + QString::number(id));
            for (int id = 1; id <= count; ++id) {
                writeFile(group + QLatin1Char('/') + QString::number(id) + kCopy,
                          QByteArrayLiteral("\xEF\xBB\xBF") + "other version " +
                              QByteArray::number(id));
            }
        };
    } else {
        throw UsageError{QStringLiteral("no kind \"%1\"").arg(kind)};
    }
    MergeReport report;
    const Timings timings = measure(
        1, repeats, [&] { report = mergeConflictCopies(found); }, prepare);
    reportTimings(QStringLiteral("merge-") + kind,
                  QStringLiteral("count=%1 added=%2 left=%3")
                      .arg(count)
                      .arg(report.notes.size())
                      .arg(report.unmerged.size()),
                  timings);
    return 0;
}
