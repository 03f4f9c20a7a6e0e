#pragma once

#include <QString>

// Whether a name can be one group folder name on every platform the notes folder may move to:
// not empty, not "." or "..", none of \ / : * ? " < > | or control characters, no leading
// space, no trailing dot or space, no reserved device name (CON, NUL, COM1, ...; with or
// without an extension), not the index file's name in any letter case, and at most 255 bytes
// of UTF-8 and 255 UTF-16 units.
bool isPortableFolderName(const QString& name);

// Which of those rules a name breaks first, to tell the user why it is refused.
enum class FolderNameFault {
    None,
    Empty,
    TooLong,            // over 255 bytes of UTF-8 or 255 UTF-16 units
    Reserved,           // ".", "..", the index file's name, a device name
    ForbiddenCharacter, // one of \ / : * ? " < > | or a control character
    SpaceOrDotAtEdge,   // a leading space, a trailing dot or space
};
FolderNameFault folderNameFault(const QString& name);

// The name as a file system that ignores letter case sees it: names that give the same key
// are one folder on Windows, on FAT and exFAT sticks and on macOS. The name is composed (NFC)
// and then upper-cased one character to one, as NTFS compares names; full case folding would
// go further than any file system and join names that they hold apart.
QString folderKey(const QString& name);

// The characters a portable folder name may not hold, as told to the user.
QString forbiddenNameCharacters();

// Whether an id is a note id: decimal digits only.
bool isNoteId(const QString& id);
