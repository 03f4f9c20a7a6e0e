#pragma once

#include "platform/filestamp.h"
#include "store/state.h"

#include <QString>

// For an undo or a restore that brings notes back into a group removed since: lists the group
// at the end of the root index, with its folder, when groups (the root index as read with
// stamp, both kept up to date) does not list it, and tells whether it did not. Another
// program's change to the root index is read again, never overwritten. Throws a Failure naming
// the folder or the index.
bool listGroupAgain(const QString& group, GArray& groups, FileStamp& stamp);

// What the user is told when listGroupAgain listed the group.
QString groupMadeAgainText(const QString& group);
