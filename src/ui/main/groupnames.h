#pragma once

#include <QString>

// The rules by which group names are typed, compared and shown.

// The name without leading and trailing characters of code 32 or less.
QString trimmedName(const QString& name);
// The name with the ASCII letters A to Z in lower case; every other character as it is.
QString asciiLower(const QString& name);
// A menu caption that shows the name exactly, without an access key.
QString menuCaption(const QString& name);
// Tells why a name cannot be a group's name.
QString refusedGroupNameText(const QString& name);
