#pragma once

#include "store/moverecord.h"

#include <QHash>
#include <QList>
#include <QString>

// A note's earlier versions (versions.h) are kept under its group and id, so they go where the
// note goes: into the trash beside its body when it is deleted, back under the id it gets when
// it is restored, to its new group and id when it moves. Each is one rename of the note's
// versions folder. A note goes nowhere without them: where they cannot go along, the note stays
// where it is, with the reason, as it does when its body will not move, and nothing is left
// that no note or entry owns. Versions that a kill leaves behind stay under the note's old id
// (SetAsideEarlierVersions moves them aside when a new note takes it) or, in the trash, beside
// the entry that the next start completes.

// What becomes of a note whose versions will not move into the trash.
enum class StayingVersions {
    KeepTheNote, // its body stays too, and it stays listed (a delete)
    StayBehind,  // its body goes all the same: its group is gone (a group removal)
};

// Moves body (native) into the trash folder (native) as the entry, the versions of the note id
// of group going first to the entry's folder of versions beside it (carriedVersionsName), so
// that a kill between the two leaves them with the record that the start settles the body by.
// An empty id (a file that is no note's) has none. Throws a Failure naming what would not move;
// both are then where they were. Versions that stay behind stay under the note's id, where a
// restore under the same id finds them.
void trashBodyWithVersions(const QString& group, const QString& id, const QString& body,
                           const QString& trashFolder, const QString& entry,
                           StayingVersions staying);

// The versions carried into the trash with entry (in the trash folder, native), brought back as
// those of the note id of group for the life of the object, ahead of the body: should the
// restore end in an exception, they go back beside the entry. Versions that are kept under that
// id already, an earlier note's, are set aside first; an entry without versions changes nothing,
// so that a note restored under its own id after a kill keeps the versions that stayed there.
// Throws a Failure naming the folder that would not move; nothing has moved then.
class VersionsOutOfTrash {
public:
    VersionsOutOfTrash(const QString& trashFolder, const QString& entry, const QString& group,
                       const QString& id);
    ~VersionsOutOfTrash();
    VersionsOutOfTrash(const VersionsOutOfTrash&) = delete;
    VersionsOutOfTrash& operator=(const VersionsOutOfTrash&) = delete;

private:
    QString m_carried; // native; empty when there was nothing to bring back
    QString m_versions;
    int m_exceptions;
};

// The versions of the notes of a move, which go to the notes' new ids in the target group.
class VersionsOfMove {
public:
    VersionsOfMove(const QString& source, const QString& target, const QList<MovedNote>& notes);

    // Deletes the source body of the moved note id (see DeleteNoteBody) once its versions are
    // under its new id in the target, where any kept there already, an earlier note's, are set
    // aside first. Gives false with the reason when either would not go; the versions are then
    // back under id, and the note stays in its group.
    bool deleteSource(const QString& id, QString* reason) const;

private:
    QString m_source;
    QString m_target;
    QHash<QString, QString> m_targetIds; // of each source id, the first a note of it moves to
};
