#pragma once

#include "platform/duplicatefile.h"
#include "platform/filestamp.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A note body file holds the UTF-8 byte-order mark, then the text in UTF-8 with CR LF between
// lines and no break after the last line. In memory lines are separated by "\n".

// The bytes of a body file that holds text.
QByteArray noteBodyBytes(const QString& text);
// Creates or replaces a note's body file and gives its stamp. Throws a Failure naming the file;
// given the stamp of the body as it was loaded, refuses with FileChanged when another program
// changed it since.
FileStamp SaveNoteBody(const QString& group, const QString& id, const QString& text,
                       const FileStamp* expected = nullptr);
// The text of a note's body file; CR LF, LF and a lone CR each end a line. Throws a Failure
// naming the file when it cannot be read. The file's stamp goes to stamp when given.
QString LoadNoteBody(const QString& group, const QString& id, FileStamp* stamp = nullptr);
// Deletes a note's body file; true when it is gone, also when it was not there. Otherwise
// reason, when given, tells why it could not be deleted.
bool DeleteNoteBody(const QString& group, const QString& id, QString* reason = nullptr);
// Gives a note's body file a second place at the target path, replacing a file there unless
// failIfExists: a hard link where the file system has them, else a copy. Tells how once the
// target is complete, else reason, when given, tells why not. Paths are "\"-separated. The
// copy is durable once its folder is synced (syncFolder for links, syncFileSystem for copies),
// so that many copies cost one sync: a move copies, syncs, rewrites the indexes and only then
// deletes the sources, so that neither a crash nor a power cut in between leaves a listed note
// without its body.
std::optional<Duplicate> CopyNoteFile(const QString& source, const QString& target,
                                      bool failIfExists, QString* reason = nullptr);
