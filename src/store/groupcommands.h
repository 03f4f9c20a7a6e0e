#pragma once

#include "store/commandprogress.h"
#include "store/groupfolders.h"

#include <QString>

// Appends the group name to Groups and the root index, with its folder, and makes it the active
// group. Throws a Failure when the folder cannot be made or the root index cannot be written;
// the lists then stay as the disk shows them.
void addGroup(const QString& name);

// Removes the group name, its folder and everything in it. The folder goes aside before the
// root index lets go of the group (see RemoveGroupFolder), and Groups and ActiveGroup change
// once the root index has. Throws a Failure when the folder cannot go aside or the root index
// cannot be written; the group then stays. Gives what an undo needs to bring the group back.
struct RemovedGroup {
    QString name;
    qsizetype place = 0; // in the root index, as the Groups drop-down shows it
    RemovedFiles files;
};
RemovedGroup removeGroup(const QString& name, CommandProgress& progress);
