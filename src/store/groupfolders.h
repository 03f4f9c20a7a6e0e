#pragma once

#include <QString>

#include <functional>

// Creates the notes store when its root index is missing or names no group: the notes folder
// (a failure goes unreported) and a root index holding the single group "Default"; then sets
// ActiveGroup to 0.
void CheckDefault();

// Creates the folder of every group in Groups that has none; failures go unreported and a group
// whose name cannot be a folder name is passed over. Finishes first the removals of group
// folders that were cut short.
void EnsureGroupFolders();

// Deletes a group folder and everything in it. The folder is first renamed aside, under a name
// no group can have, so that a removal cut short never leaves part of a group for a new group
// of the same name to take over; EnsureGroupFolders deletes what is left. Throws a Failure
// when the folder does not exist, is a link or cannot be renamed, and then nothing has changed.
// Once the folder is aside, unlist runs (the caller lets the root index go of the group there);
// should it throw, the folder gets its name back and the exception goes on. Entries that resist
// deletion are passed over. Links inside are removed as links: nothing outside the folder is
// touched, and no file's permissions change. A removal of thousands of notes takes a while:
// progress, when given, is told the number of entries of the folder before the first goes (removed
// 0), then after each one.
using RemovalProgress = std::function<void(qsizetype removed, qsizetype total)>;
void RemoveGroupFolder(const QString& group, const std::function<void()>& unlist = {},
                       const RemovalProgress& progress = {});
