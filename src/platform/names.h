#pragma once

#include <QString>

// Whether a name can be one folder name on every platform the notes folder may move to:
// not empty, not "." or "..", none of \ / : * ? " < > | or control characters, no trailing dot
// or space, no reserved device name (CON, NUL, COM1, ...; with or without an extension),
// at most 255 characters.
bool isPortableFolderName(const QString& name);

// The characters a portable folder name may not hold, as told to the user.
QString forbiddenNameCharacters();

// Whether an id is a note id: decimal digits only.
bool isNoteId(const QString& id);
