#pragma once

#include <QByteArray>
#include <QStringView>

#include <functional>

class FolderReader;
class Utf8Needle;

// How much of a note body is read at a time: a body of any size is searched in this much
// memory, and most bodies in one read.
constexpr qsizetype kBodyPiece = qsizetype(64) * 1024;

// Whether the body file of the note with this id, in the folder the reader reads, holds the
// needle: the text after its byte-order mark, upper-cased one character to one, line breaks as
// stored. A body that cannot be read (missing, no plain file, not UTF-8) holds nothing, and so
// does an id that is no note id. window is room the caller keeps from note to note; pieceSize
// (at least 4 bytes) is how much is read at a time. stopped, when given, is asked between
// pieces: once it says so, the body holds nothing, so that a body of any size gives way to the
// next keystroke at once.
bool bodyHolds(FolderReader& folder, QStringView id, const Utf8Needle& needle, QByteArray& window,
               qsizetype pieceSize = kBodyPiece, const std::function<bool()>& stopped = {});
