#include "store/carriedversions.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/programfolder.h"
#include "store/keptfiles.h"
#include "store/notebodies.h"
#include "store/versions.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {
// Gives a note's folder of versions (native) the free name to. Throws a Failure naming both.
void moveVersions(const QString& from, const QString& to) {
    try {
        moveFileWithoutReplacing(from, to);
    } catch (const Failure& failure) {
        throw Failure(QStringLiteral("The earlier versions of the note cannot go to \"%1\": %2")
                          .arg(to, failure.text()));
    }
}

// Whether a folder of versions stands at path (native): a file or a link there is none of the
// program's, and stays where it is.
bool isVersionsFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && !info.isJunction();
}

// The folder (native) of the versions kept of the note id of group; empty when it has none, or
// when a level of it is a link, through which nothing is moved.
QString versionsOf(const QString& group, const QString& id) {
    // Most notes have none, told by one look: a delete of a thousand notes pays no more.
    if (group.isEmpty() || id.isEmpty() ||
        !QFileInfo::exists(
            nativePath(versionsFolder() + QLatin1Char('\\') + group + QLatin1Char('\\') + id)))
        return {};
    try {
        const QString folder = noteVersionsFolder(group, id);
        return isVersionsFolder(folder) ? folder : QString();
    } catch (const Failure&) {
        return {};
    }
}

// Moves the versions at from (native) to those of the note id of group, setting aside what is
// kept under that id already, an earlier note's; gives where they went.
QString moveVersionsTo(const QString& from, const QString& group, const QString& id) {
    keptFolder({QStringLiteral(" versions"), group}, true);
    SetAsideEarlierVersions(group, id);
    QString to = noteVersionsFolder(group, id);
    moveVersions(from, to);
    return to;
}

void moveBack(const QString& from, const QString& to) {
    try {
        moveFileWithoutReplacing(from, to);
    } catch (const Failure&) {
        // They stay under the id they were given, where a note that takes the id sets them aside.
    }
}
} // namespace

void trashBodyWithVersions(const QString& group, const QString& id, const QString& body,
                           const QString& trashFolder, const QString& entry,
                           StayingVersions staying) {
    QString versions = versionsOf(group, id);
    const QString carried = QDir(trashFolder).filePath(carriedVersionsName(entry));
    try {
        if (!versions.isEmpty())
            moveVersions(versions, carried);
    } catch (const Failure&) {
        if (staying == StayingVersions::KeepTheNote)
            throw;
        versions.clear();
    }
    try {
        moveFileWithoutReplacing(body, QDir(trashFolder).filePath(entry));
    } catch (const Failure&) {
        if (!versions.isEmpty())
            moveBack(carried, versions);
        throw;
    }
}

VersionsOutOfTrash::VersionsOutOfTrash(const QString& trashFolder, const QString& entry,
                                       const QString& group, const QString& id)
    : m_exceptions(std::uncaught_exceptions()) {
    const QString carried = QDir(trashFolder).filePath(carriedVersionsName(entry));
    if (!isVersionsFolder(carried))
        return;
    m_versions = moveVersionsTo(carried, group, id);
    m_carried = carried;
}

VersionsOutOfTrash::~VersionsOutOfTrash() {
    if (!m_carried.isEmpty() && std::uncaught_exceptions() > m_exceptions)
        moveBack(m_versions, m_carried);
}

VersionsOfMove::VersionsOfMove(const QString& source, const QString& target,
                               const QList<MovedNote>& notes)
    : m_source(source), m_target(target) {
    for (const MovedNote& note : notes) {
        if (!m_targetIds.contains(note.sourceId))
            m_targetIds.insert(note.sourceId, note.targetId);
    }
}

bool VersionsOfMove::deleteSource(const QString& id, QString* reason) const {
    const QString from = versionsOf(m_source, id);
    QString to;
    try {
        if (!from.isEmpty())
            to = moveVersionsTo(from, m_target, m_targetIds.value(id));
    } catch (const Failure& failure) {
        if (reason)
            *reason = failure.text();
        return false;
    }
    if (DeleteNoteBody(m_source, id, reason))
        return true;
    if (!from.isEmpty())
        moveBack(to, from);
    return false;
}
