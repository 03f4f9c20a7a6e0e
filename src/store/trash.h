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
};

// Moves the bodies of notes of group into the trash, one rename each, and tells for each note,
// in order, what became of it; the caller then lets the group's index go of those trashed.
// The records are written first, then made durable with one sync, and only then do the bodies
// move: a kill or a power cut at any point leaves each body in its group, listed, or in the
// trash beside a record that tells where it belongs. (Renamed first, a body could be left in
// the trash with nothing to say whose it is; and a kill after the renames, before the index is
// written, leaves a listed note whose body is in the trash with its record, which settling the
// next start can tell apart from a note deleted long ago: its id is listed under its title and
// its group holds no body of that id.) Throws a Failure naming the file when the trash folder
// cannot be made or the records cannot be made durable; then no body has moved.
QList<TrashedBody> TrashNotes(const QString& group, const QList<NoteToTrash>& notes,
                              const QDateTime& now = QDateTime::currentDateTimeUtc());

struct TrashEntry {
    QString name;  // the entry's name in the trash folder
    QString group; // where the note was: its group, id and title; empty when fault says why
    QString id;
    QString title;
    QDateTime deleted;
    QString computer; // the name of the computer it was deleted on
    QString bodyPath; // native
    QString fault;    // why its record does not read as a whole; empty when it does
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
// The record goes last, so that a kill before the note is listed leaves its title beside it.
QString RestoreFromTrash(const TrashEntry& entry, const QString& group, const QString& id,
                         const std::function<void()>& list);

// Removes the given entries for good, or every entry (not the foreign files) when none are
// given. Gives one reason for each entry that stayed.
QStringList EmptyTrash(const QList<TrashEntry>& entries);
QStringList EmptyTrash();

// Removes for good the entries deleted more than maxAgeDays before now whose records read as a
// whole; a damaged one stays until the user empties it, since nothing tells that it is the
// program's. Gives one reason for each that could not go.
QStringList ExpireTrash(const QDateTime& now = QDateTime::currentDateTimeUtc(),
                        int maxAgeDays = 30);
