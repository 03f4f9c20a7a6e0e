#pragma once

#include <QString>

// Gives a file a new name on the same file system in one step, and never anything else: what
// lies at the new name is never replaced, and where the rename cannot be done (another file
// system, a file another program holds, no room in the folder) nothing is copied in its place,
// as QFile::rename would. Native paths. Throws a Failure "Cannot move file "<from>": <reason>"
// and leaves both names as they were.
void moveFileWithoutReplacing(const QString& from, const QString& to);

// Gives the file at source a second name, target, that is not taken yet: a hard link, no byte
// copied. False where the file system has no links (FAT, exFAT) or refuses one, with the reason
// when asked for; a target that is taken is refused so too.
bool linkFileWithoutReplacing(const QString& source, const QString& target,
                              QString* reason = nullptr);
