#pragma once

#include <QString>

// Initialization files: "[Section]" lines followed by "key=value" lines. Sections and keys are
// matched without regard to case; the first match counts.

// The value of a key, trimmed, with one pair of enclosing quotes dropped and cut to 2047
// characters; defaultValue when the file, the section or the key is missing or unreadable.
QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue);

// Sets a key's value where the key stands and keeps every other line as it was; a missing
// section is added at the end, a missing file is created (UTF-8, CR LF). An existing file keeps
// its encoding and line breaks. Throws a Failure naming the file when it cannot be written.
void writeProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);
