#pragma once

#include "platform/filestamp.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The texts that saves replaced are kept for a while as the note's earlier versions, in the
// folder " versions" of the notes folder (no group can have a name that starts with a space),
// below it one folder a group and in that one folder a note id: " versions\Work\12". Each
// version is one entry there (see keptfiles.h): the replaced body, kept by a second name (a
// hard link) or, where the file system has no links, moved there by a rename, never copied; and
// a record of when, of the note's title then and of a digest of the text, so that a text kept
// already is not kept twice.

// The versions folder, "\"-separated.
QString versionsFolder();

// The native folder of the versions of the note id of group, made when make says so. The group
// and the id are checked as the note's own paths check them, so that nothing outside the notes
// folder is ever named; throws a Failure naming what does not fit, or a level that is a link.
QString noteVersionsFolder(const QString& group, const QString& id, bool make = false);

enum class KeptVersion {
    None,      // nothing to keep: no body yet, or its text is kept already
    Linked,    // the body has a second name among the versions and stays in place
    MovedAway, // the body has moved among the versions: the save must write the new one now
};

// Runs save, which replaces the body of the note id of group, keeping the body it replaces as a
// version titled as the note is now. save must replace the body by a rename (the crash-safe
// write does), which leaves the version's name holding the old text. The version's record is
// written and made durable first, and only then does the body get its second name, so that a
// kill or a power cut never leaves a kept body without its record; where the body moves away, a
// kill before save writes the new body leaves the note's text among its versions beside a record
// that names the note. Should save throw, the version is undone (a body that moved comes back)
// and the exception goes on. Throws a Failure naming the file when the text cannot be kept;
// then save has not run and the body is where it was. Given the digest of what save writes
// (ContentDigest), a save that writes the very text it replaces keeps nothing.
//
// Given the body's stamp as the save expects it (a save that refuses a body another program
// changed), the body is checked against it right before it gets its second name, which throws
// FileChanged and keeps nothing when another program changed it; the stamp then follows what
// keeping the version does to the body, so that save's own check passes: a second name changes
// the body's status time, and a body that moved away leaves nothing at its name.
//
// keptIn, when given, is told the entry among the note's versions that holds the text replaced:
// the one kept now or the one that held it already; empty when there was no body or save writes
// the very text it replaces.
KeptVersion SaveKeepingVersion(const QString& group, const QString& id, const QString& title,
                               const std::function<void()>& save,
                               const QDateTime& now = QDateTime::currentDateTimeUtc(),
                               std::optional<quint64> written = std::nullopt,
                               FileStamp* stamp = nullptr, QString* keptIn = nullptr);

// Versions are kept by group and id, and an id comes back once its note is deleted: versions
// kept under an id that a new note takes are an earlier note's, left there by a delete that did
// not take them along (another program's, another computer's). They move aside, the id's whole
// folder by one rename, to "<id> <entry name>" beside it, which is no id's folder: the new note
// starts with no history, and nothing kept is lost. Throws a Failure naming the folder when it
// cannot move; nothing is set aside then.
void SetAsideEarlierVersions(const QString& group, const QString& id,
                             const QDateTime& now = QDateTime::currentDateTimeUtc());

// Keeps a text that no save replaced among the versions of the note id of group, titled title,
// unless the text of digest (ContentDigest) is kept there already: its record first, made
// durable, then place puts the text at the entry's name (native), or tells that it cannot,
// which takes the record back. Tells whether the text was kept. Throws a Failure naming the
// file, or what place throws.
bool KeepOtherText(const QString& group, const QString& id, quint64 digest, const QString& title,
                   const QDateTime& now, const std::function<bool(const QString& kept)>& place);

struct NoteVersion {
    QString name;   // the entry's name in the note's versions folder
    QDateTime kept; // when the save replaced it
    QString title;  // the note's title then; empty when fault says why
    QString path;   // native
    QString fault;  // why its record does not read as a whole; empty when it does
    QString digest; // of its text, as its record tells
};

// The kept versions of a note, newest first, from the names and records alone; a text kept
// more than once (on two computers) is listed once, at its newest.
QList<NoteVersion> ListVersions(const QString& group, const QString& id);

// The text of a version, lines parted by "\n". Throws a Failure naming the file.
QString ReadVersion(const NoteVersion& version);

struct VersionBounds {
    int maxCount = 20;
    int maxAgeDays = 60;
};

// Removes the versions of a note beyond the newest maxCount and those older than maxAgeDays;
// one whose record is damaged stays, as nothing tells that it is the program's. Gives one reason
// for each that could not go.
QStringList PruneVersions(const QString& group, const QString& id, const VersionBounds& bounds = {},
                          const QDateTime& now = QDateTime::currentDateTimeUtc());
