#include "store/sync/rootmerge.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/sync/groupsinonefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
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
} // namespace

RootMerge::RootMerge(MergeReport& report) : report(report) {
    listed = ReadGroupsIndex(&stamp);
    setGroups(listed);
}

qsizetype RootMerge::groupOfKey(const QString& name) const {
    return byKey.value(folderKey(name), -1);
}

void RootMerge::setGroups(const GArray& list) {
    groups.clear();
    names.clear();
    byKey.clear();
    for (const QString& name : list)
        append(name);
}

void RootMerge::append(const QString& name) {
    byKey.insert(folderKey(name), groups.size());
    names.insert(name);
    groups.append(name);
}

void RootMerge::join(const QString& from, qsizetype into) {
    if (hasGroupFolder(from) && !isSameFolder(from, groups[into]))
        joinGroupFolder(from, groups[into]);
    report.joined.append(QStringLiteral("\"%1\" into \"%2\"").arg(from, groups[into]));
}

void RootMerge::joinNamesOfOneFolder() {
    GArray kept;
    QHash<QString, qsizetype> first;
    QList<std::pair<QString, qsizetype>> joins; // a later name of a folder, and the first's row
    for (const QString& name : std::as_const(groups)) {
        const QString key = folderKey(name);
        const auto seen = first.constFind(key);
        if (seen == first.cend()) {
            first.insert(key, kept.size());
            kept.append(name);
        } else {
            joins.append({name, *seen});
        }
    }
    if (joins.isEmpty())
        return;
    setGroups(kept);
    for (const auto& [from, into] : std::as_const(joins))
        join(from, into);
}

void RootMerge::addNamesOfCopies(const QStringList& copies) {
    const QFileInfo rootIndex(nativePath(rootIndexPath()));
    for (const QString& name : sorted(copies)) {
        const std::optional<ConflictCopy> copy = parseConflictCopy(name);
        if (!copy || !isCopyOf(*copy, rootIndex.fileName()) || name.contains(QLatin1Char('\\')))
            continue;
        const QString path =
            QDir::toNativeSeparators(rootIndex.absolutePath() + QLatin1Char('/') + name);
        QString reason;
        if (!isCopyFile(path, &reason)) {
            if (!reason.isEmpty())
                report.unmerged.append({path, QString(), reason});
            continue;
        }
        GArray inCopy;
        try {
            inCopy = readGroupNames(path);
        } catch (const Failure& failure) {
            report.unmerged.append({path, QString(), failure.text()});
            continue;
        }
        if (waitsForFolders(*copy, inCopy)) {
            report.rootWaits = true;
            continue;
        }
        for (const QString& group : std::as_const(inCopy)) {
            if (names.contains(group) || !isPortableFolderName(group))
                continue;
            const qsizetype same = groupOfKey(group);
            if (same >= 0)
                join(group, same);
            else if (hasGroupFolder(group))
                append(group);
        }
        dropRemovedElsewhere(inCopy);
        merged.append(path);
    }
}

// Whether what the copy adds or drops depends on folders that are not here, while the engine
// may still be at work: it brings a new group's folder and the removal of a removed one's
// apart from the root index. Two computers that merged before it is done would decide
// differently, and their merges would conflict again. The copy's name tells when it was made;
// a copy from a clock far off is not waited for.
bool RootMerge::waitsForFolders(const ConflictCopy& copy, const GArray& inCopy) const {
    constexpr qint64 kEngineSeconds = 15;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime here(now.date(), now.time(), Qt::UTC);
    if (!copy.when.isValid() || std::abs(copy.when.secsTo(here)) > kEngineSeconds)
        return false;
    QSet<QString> keys;
    for (const QString& name : inCopy) {
        keys.insert(folderKey(name));
        if (!names.contains(name) && isPortableFolderName(name) && groupOfKey(name) < 0 &&
            !hasGroupFolder(name))
            return true;
    }
    return std::any_of(groups.cbegin(), groups.cend(), [&](const QString& group) {
        return !keys.contains(folderKey(group)) && !isDefaultGroup(group) &&
               isPortableFolderName(group) && !hasGroupFolder(group);
    });
}

// A group the root index lists and a copy lacks, whose folder is gone, was removed on the
// computer that wrote the copy: the removal deleted its folder, and the engine carried that
// over. A group added here has its folder, made before the root index named it.
void RootMerge::dropRemovedElsewhere(const GArray& copy) {
    QSet<QString> keys;
    for (const QString& name : copy)
        keys.insert(folderKey(name));
    GArray kept;
    for (const QString& group : std::as_const(groups)) {
        if (keys.contains(folderKey(group)) || isDefaultGroup(group) || hasGroupFolder(group) ||
            !isPortableFolderName(group))
            kept.append(group);
    }
    if (kept.size() != groups.size())
        setGroups(kept.isEmpty() ? GArray{groups.first()} : kept);
}

// A folder that holds a group index with notes, that the root index does not list: a group
// removed on one computer while another added to it. The engine kept the files the other
// computer changed; the group comes back with the notes whose bodies are there.
void RootMerge::addFoldersThatCameBack(const QStringList& folders) {
    for (const QString& folder : sorted(folders)) {
        if (names.contains(folder) || !hasGroupFolder(folder))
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
        append(folder);
        report.groups.append(folder);
    }
}

void RootMerge::write() {
    if (groups != listed)
        WriteGroupsIndex(groups, &stamp);
    for (const QString& path : std::as_const(merged)) {
        QFile copy(path);
        if (!copy.remove())
            report.unmerged.append({path, QString(),
                                    QStringLiteral("it was taken in, but cannot be deleted: %1")
                                        .arg(copy.errorString())});
    }
}
