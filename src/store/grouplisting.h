#pragma once

#include "platform/filestamp.h"
#include "store/state.h"

#include <QString>

// The group an undo brings notes back into.
struct ListedGroup {
    QString name;        // as the root index spells it
    bool joined = false; // a group of that folder was listed already (made since, or elsewhere)
};

// Lists the group name at place in the root index (at its end when place lies beyond it), with
// its folder, unless a group of that folder is listed already: that one is given then, spelt as
// listed, since a second name of one folder would show the same notes twice. The root index is
// read as the disk holds it and written with its stamp, again should another program change it
// meanwhile. Throws a Failure naming the folder or the file that cannot be written.
ListedGroup listGroupAt(const QString& name, qsizetype place);

// Takes back a listGroupAt that made the group, when what was to go into it failed: the group
// leaves the root index unless another program changed it meanwhile, and its folder goes while
// it is empty. Never throws; what cannot be taken back stays, an empty group.
void unlistMadeGroup(const QString& name);

// Groups read afresh from the root index, ActiveGroup still naming the group it named where
// that one is still listed: for a command whose files another command changed behind the lists.
void reloadGroupsKeepingActive();

// For an undo or a restore that brings notes back into a group removed since: lists the group
// at the end of the root index, with its folder, when groups (the root index as read with
// stamp, both kept up to date) does not list it, and tells whether it did not. Another
// program's change to the root index is read again, never overwritten. Throws a Failure naming
// the folder or the index.
bool listGroupAgain(const QString& group, GArray& groups, FileStamp& stamp);

// What the user is told when listGroupAgain listed the group.
QString groupMadeAgainText(const QString& group);
