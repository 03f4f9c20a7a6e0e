#pragma once

#include "store/keptfiles.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Deleted notes are kept for a while in the trash, the folder " trash" of the notes folder: no
// group can have a name that starts with a space, and a sync engine carries it to the other
// computers with the store. Each deleted note is one entry there (see keptfiles.h): its body,
// moved in by a rename, and a record of its group, id, title, when and where it was deleted.

// The trash folder, "\"-separated.
QString trashFolder();

struct NoteToTrash {
    QString id;
    QString title;
    // The body's name in the group's folder where it is not the id: a file of a group being
    // removed that no note's id names. Its record then has an empty id, and a restore gives it
    // one.
    QString file = {};
};

struct TrashedBody {
    enum class Outcome {
        Trashed, // the body is in the trash: the note can leave its index
        Missing, // there was no body to keep
        Stayed,  // the body could not be moved, for reason: the note stays
    };
    QString id;
    Outcome outcome = Outcome::Stayed;
    QString reason;
    // The entry's name in the trash folder once Trashed: what brings the note back.
    QString entry = {};
};

// What TrashNotes does between its steps, each optional.
struct TrashSteps {
    // Told, once the records are durable and before any body moves, which notes may leave the
    // group's index (Trashed or Missing; a body whose rename then fails comes back Stayed, and
    // its note must be listed again): the caller writes the index there. Should it throw, the
    // records go again, no body has moved, and the exception goes on.
    std::function<void(const QList<TrashedBody>& mayGo)> letGo;
    // The name in the notes folder of the group's folder set aside (a group being removed),
    // which letGo gives it, or which it has already when there is no letGo: the bodies move
    // from there, and each record names the file there ("from"), so that a kill before it
    // moves leaves it named. A file there that would not move keeps its record.
    QString setAside;
    // Told after each body's rename, done or not.
    std::function<void()> moved;
};

// Moves the bodies of notes of group into the trash, one rename each, and tells for each note,
// in order, what became of it. The records are written first, then made durable with one sync,
// and only then do the bodies move: a kill or a power cut at any point leaves each body in its
// group, listed, or in the trash or its group beside a record that tells where it belongs,
// which SettleCutShortDeletes finishes. (Renamed first, a body could be left in the trash with
// nothing to say whose it is.) An empty group writes records without one: files of a group
// removal cut short, whose group nothing tells, which the trash shows with a fault, to be
// restored where the user says. Throws a Failure naming the file when the trash folder cannot
// be made or the records cannot be made durable; then no body has moved.
// Each body takes its note's earlier versions along (trashBodyWithVersions): a note whose
// versions will not move stays, as one whose body will not, but for a group's, which goes.
QList<TrashedBody> TrashNotes(const QString& group, const QList<NoteToTrash>& notes,
                              const QDateTime& now = QDateTime::currentDateTimeUtc(),
                              const TrashSteps& steps = {});

// Finishes the deletes that a kill cut short between the index write and the renames, and
// takes back the restores cut short before their listing: an entry whose body is still in its
// group (or the group it was restored to), under its id, which that group's index does not
// list, gets its body. Only this computer's deletes and restores are settled, as the record of
// each at work tells, and only those no running program holds: a restore on another computer
// reaches this one as a body in its group before the index that lists it. Gives one reason for
// each body that could not move; reads the records of the entries those records name only.
QStringList SettleCutShortDeletes();

// Hands finish the name in the notes folder of each folder set aside by a removal of a group
// on this computer that a kill cut short (see RemoveGroupFolder), once SettleCutShortDeletes
// has moved what its records name: finish gives whether the folder is gone, and the removal is
// forgotten once it is.
void SettleCutShortRemovals(const std::function<bool(const QString& aside)>& finish);

struct TrashEntry {
    QString name;  // the entry's name in the trash folder
    QString group; // where the note was: its group, id and title, as far as the record tells
    QString id;
    QString title;
    QDateTime deleted;
    QString computer; // the name of the computer it was deleted on
    QString bodyPath; // native
    QString fault;    // why its record does not read as a whole; empty when it does
    // For a sync engine's copy of a body whose record was not copied, the name of the record
    // that tells of it: the one of the body it is a copy of. Empty for an entry with its own.
    QString record = {};
    // The entry whose body a sync engine copied under this name, keeping another computer's
    // version of the note beside it; empty for an entry the program made.
    QString copyOf = {};
};

struct TrashListing {
    QList<TrashEntry> entries; // newest first
    // Files in the trash folder that are no entry of the program's: never touched.
    QStringList foreign;
};

// The notes in the trash, read from the folder's names and the small records alone: the bodies
// are not opened. Never fails: a damaged record is an entry with a fault.
TrashListing ListTrash();

// ListTrash by the folder's names alone: the entries in order with their times, group, id and
// title left empty until a TrashRecordReader reads them. For a window of 100,000 deleted notes,
// which reads the records of the rows it shows.
TrashListing ListTrashNames();

class TrashRecordReader {
public:
    TrashRecordReader();
    // Fills in what the entry's record tells, or its fault.
    void read(TrashEntry& entry);

private:
    KeptRecordReader m_records;
};

// Moves an entry's body back into group as the note id, which the caller has chosen free in
// that group's index, then runs list (the caller lists the note in the group's index), then
// forgets the entry. Gives the body's native path. Throws a Failure naming the file when the
// body is no longer in the trash or a file of that id is there (another id is the caller's
// choice then); should list throw, the body goes back into the trash and the exception goes on.
// The record goes last, so that a kill before the note is listed leaves its title beside it;
// the record of the restore at work, written first, tells the next start to take such a body
// back into the trash (SettleCutShortDeletes).
// The versions carried along with the body come back as the note's (VersionsOutOfTrash).
QString RestoreFromTrash(const TrashEntry& entry, const QString& group, const QString& id,
                         const std::function<void()>& list);

// An entry to bring back, and the id the caller chose for it.
struct EntryToRestore {
    TrashEntry entry;
    QString id;
};

// RestoreFromTrash for many entries of one group with one listing: every body moves back, then
// list runs once, told for each entry whether its body came back, then their records go. Gives
// for each entry the reason it stayed in the trash, empty where it came back; list does not run
// when none did. Should list throw, every body that came back goes into the trash again and the
// exception goes on.
QStringList RestoreAllFromTrash(const QString& group, const QList<EntryToRestore>& entries,
                                const std::function<void(const QList<bool>& back)>& list);

// Removes the given entries for good, or every entry (not the foreign files) when none are
// given. Gives one reason for each entry that stayed.
QStringList EmptyTrash(const QList<TrashEntry>& entries);
QStringList EmptyTrash();

// Removes for good the entries deleted more than maxAgeDays before now whose records read as a
// whole; a damaged one stays until the user empties it, since nothing tells that it is the
// program's. Gives one reason for each that could not go.
QStringList ExpireTrash(const QDateTime& now = QDateTime::currentDateTimeUtc(),
                        int maxAgeDays = 30);

// ExpireTrash on the trash folder at its native path, found beforehand (see trashFolder): for a
// worker thread, which must not read the notes folder's setting while the window may change it.
// A folder that is a link is left alone.
QStringList ExpireTrashIn(const QString& folder,
                          const QDateTime& now = QDateTime::currentDateTimeUtc(),
                          int maxAgeDays = 30);
