#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// When two computers change the same file while apart, a sync engine keeps one version under
// the file's name and puts the other beside it under a name of its own, a conflict copy:
//   Syncthing            NAME.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.EXT (older: no -DEVICE)
//   Nextcloud, ownCloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
//   older ownCloud       NAME_conflict-YYYYMMDD-HHMMSS.EXT
//   Dropbox              NAME (WHO's conflicted copy YYYY-MM-DD).EXT, a number may follow the
//                        date
// A name without extension gets no .EXT.
struct ConflictCopy {
    QString name;     // the copy's file name
    QString original; // the name of the file it is another version of: "Index.txt", "4"
    // When the engine made the copy, as its name writes it: the engine's local time, held as
    // UTC so that every computer reads and formats the same fields. Dropbox writes no time:
    // midnight of its date. Invalid when the name's date or time is none.
    QDateTime when;
    // Who the name says is behind the conflict: Syncthing's short device id (the device whose
    // version was kept under the file's name), Dropbox's user; empty where the name says none.
    QString device;
};

// Whether a file name may be a conflict copy's; a test cheap enough for every name of a folder
// of a million notes. Every naming above holds the word.
inline bool mayBeConflictCopy(QStringView name) {
    return name.contains(u"conflict");
}

// The conflict copy a file name makes, if it is one. A copy of a copy names the file the first
// copy was made of.
std::optional<ConflictCopy> parseConflictCopy(const QString& name);

// Whether the copy is a version of the file of this name (with or without its extension).
bool isCopyOf(const ConflictCopy& copy, const QString& fileName);

// Whether a conflict copy at a native path is a plain file, to be merged. When it is not,
// reason tells what it is, or stays empty when nothing is there any more.
bool isCopyFile(const QString& path, QString* reason);
