#include "store/conflictmerge.h"

#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/conflictcopies.h"
#include "store/groupjoin.h"
#include "store/groupmerge.h"
#include "store/indexfiles.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {
QStringList sorted(QStringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a group of this name could have its folder, and has it.
bool hasGroupFolder(const QString& name) {
    if (!isPortableFolderName(name))
        return false;
    try {
        return QFileInfo(nativePath(groupFolderPath(name))).isDir();
    } catch (const Failure&) {
        return false; // a link
    }
}

bool isDefaultGroup(const QString& name) {
    return name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
}

// The group names of the root index as the merge changes them.
class RootMerge {
public:
    explicit RootMerge(MergeReport& report) : report(report) {
        groups = ReadGroupsIndex(&stamp);
        listed = groups;
    }

    void joinNamesOfOneFolder();
    void addNamesOfCopies(const QStringList& names);
    void addFoldersThatCameBack(const QStringList& folders);
    void write();

    GArray groups;

private:
    qsizetype groupOfKey(const QString& name) const;
    void join(const QString& from, qsizetype into);
    void dropRemovedElsewhere(const GArray& copy);

    MergeReport& report;
    GArray listed;
    FileStamp stamp;
    QStringList merged; // paths of the root index's copies that go once it is written
};

qsizetype RootMerge::groupOfKey(const QString& name) const {
    const QString key = folderKey(name);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (folderKey(groups[i]) == key)
            return i;
    }
    return -1;
}

void RootMerge::join(const QString& from, qsizetype into) {
    if (hasGroupFolder(from) && !isSameFolder(from, groups[into]))
        joinGroupFolder(from, groups[into]);
    report.joined.append(QStringLiteral("\"%1\" into \"%2\"").arg(from, groups[into]));
}

void RootMerge::joinNamesOfOneFolder() {
    for (qsizetype i = 0; i < groups.size(); ++i) {
        for (qsizetype j = groups.size() - 1; j > i; --j) {
            if (folderKey(groups[j]) == folderKey(groups[i])) {
                join(groups[j], i);
                groups.removeAt(j);
            }
        }
    }
}

void RootMerge::addNamesOfCopies(const QStringList& names) {
    const QFileInfo rootIndex(nativePath(rootIndexPath()));
    for (const QString& name : sorted(names)) {
        const std::optional<ConflictCopy> copy = parseConflictCopy(name);
        if (!copy || copy->original != rootIndex.fileName() || name.contains(QLatin1Char('\\')))
            continue;
        const QString path =
            QDir::toNativeSeparators(rootIndex.absolutePath() + QLatin1Char('/') + name);
        QString reason;
        if (!isCopyFile(path, &reason)) {
            if (!reason.isEmpty())
                report.unmerged.append({path, reason});
            continue;
        }
        GArray inCopy;
        try {
            inCopy = readGroupNames(path);
        } catch (const Failure& failure) {
            report.unmerged.append({path, failure.text()});
            continue;
        }
        for (const QString& group : std::as_const(inCopy)) {
            if (groups.contains(group) || !isPortableFolderName(group))
                continue;
            const qsizetype same = groupOfKey(group);
            if (same >= 0) {
                join(group, same);
            } else if (hasGroupFolder(group)) {
                groups.append(group);
                report.groups.append(group);
            }
        }
        dropRemovedElsewhere(inCopy);
        merged.append(path);
    }
}

// A group the root index lists and a copy lacks, whose folder is gone, was removed on the
// computer that wrote the copy: the removal deleted its folder, and the engine carried that
// over. A group added here has its folder, made before the root index named it.
void RootMerge::dropRemovedElsewhere(const GArray& copy) {
    QStringList keys;
    for (const QString& name : copy)
        keys.append(folderKey(name));
    for (qsizetype i = groups.size() - 1; i >= 0 && groups.size() > 1; --i) {
        const QString& group = groups[i];
        if (!keys.contains(folderKey(group)) && !isDefaultGroup(group) && !hasGroupFolder(group) &&
            isPortableFolderName(group))
            groups.removeAt(i);
    }
}

// A folder that holds a group index with notes, that the root index does not list: a group
// removed on one computer while another added to it. The engine kept the files the other
// computer changed; the group comes back with the notes whose bodies are there.
void RootMerge::addFoldersThatCameBack(const QStringList& folders) {
    for (const QString& folder : sorted(folders)) {
        if (groups.contains(folder) || !hasGroupFolder(folder))
            continue;
        const qsizetype same = groupOfKey(folder);
        if (same >= 0) {
            if (!isSameFolder(folder, groups[same]))
                join(folder, same);
            continue;
        }
        FileStamp indexStamp;
        NArray kept;
        try {
            const NArray rows = ReadNotesIndex(folder, &indexStamp);
            for (qsizetype row = 0; row < rows.size(); ++row) {
                if (isNoteId(rows.id(row).toString()) &&
                    fileStamp(nativePath(noteBodyPath(folder, rows.id(row).toString()))).exists)
                    kept.append(rows.id(row), rows.title(row));
            }
            if (kept.isEmpty())
                continue;
            if (kept.size() != rows.size())
                WriteNotesIndex(folder, kept, &indexStamp);
        } catch (const FileChanged&) {
            throw;
        } catch (const Failure&) {
            continue; // not a group's folder
        }
        groups.append(folder);
        report.groups.append(folder);
    }
}

void RootMerge::write() {
    if (groups != listed) {
        WriteGroupsIndex(groups, &stamp);
        report.wroteIndex = true;
    }
    for (const QString& path : std::as_const(merged)) {
        QFile copy(path);
        if (!copy.remove())
            report.unmerged.append({path, QStringLiteral("it was merged, but cannot be deleted: %1")
                                              .arg(copy.errorString())});
    }
}
} // namespace

namespace {
// Runs a part of the merge. A failed write leaves the copies the part merges where they are,
// named in the report; a change by another program asks for the merge to run again.
template <typename Part>
void mergePart(MergeReport& report, const QString& folder, const QStringList& names, Part part) {
    try {
        part();
    } catch (const FileChanged&) {
        report.lookAgain = true;
    } catch (const Failure& failure) {
        for (const QString& name : names)
            report.unmerged.append(
                {QDir::toNativeSeparators(folder + QLatin1Char('/') + name), failure.text()});
        if (names.isEmpty())
            report.unmerged.append({folder, failure.text()});
    }
}
} // namespace

MergeReport mergeConflictCopies(const FoundCopies& found) {
    MergeReport report;
    RootMerge root(report);
    mergePart(report, QFileInfo(nativePath(rootIndexPath())).absolutePath(), found.root, [&] {
        root.joinNamesOfOneFolder();
        root.addNamesOfCopies(found.root);
        root.addFoldersThatCameBack(found.folders);
        root.write();
    });
    if (report.lookAgain)
        return report;
    for (const QString& group : std::as_const(root.groups)) {
        const QStringList names = found.groups.value(group);
        if (!names.isEmpty())
            mergePart(report, nativePath(groupFolderPath(group)), names,
                      [&] { mergeGroupCopies(group, names, report); });
    }
    return report;
}
