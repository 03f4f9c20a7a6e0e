#pragma once

#include <QString>

// Whether another program changed an index since its loaded list was read or written. A file
// whose stamp moved but whose entries are still those of the list (a sync tool that wrote the
// same content again, say) is unchanged; its new stamp is then taken.

// The active group's index (of the group named) against Notes and NotesStamp.
bool NotesIndexChanged(const QString& group);
// The root index against Groups and GroupsStamp.
bool GroupsIndexChanged();
