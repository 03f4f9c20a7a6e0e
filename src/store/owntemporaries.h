#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Every write of an index or a body goes through a temporary file beside its target, named
// after it and six letters or digits ("Index.txt.kX0f3a", "30.AbCdEf": the save file's own, or
// the second name a replacement gives the written file), which a kill can leave behind. Those
// go at a later start. Nothing tells whether a running program, on this computer or on one a
// sync engine shares the store with, is writing one now but its age: a write touches its file
// as it goes and renames it within seconds of its last byte, so a temporary file untouched for
// an hour is one that nothing will rename any more.

// The native folders whose temporaries RemoveOwnTemporariesIn looks at: the notes folder (for
// the root index) and the folder of each group of the root index that can be one.
QStringList foldersWithTemporaries();

// Removes, from each folder given, the plain files named as a temporary file of the root index
// (in the first folder) or of a group's index or body (in the others) that were last changed
// at least minAge seconds before now. Nothing else is touched: not a link or a folder of such a
// name, nor a file of any other name. For a worker thread: reads no setting, and the folders
// are found beforehand.
void RemoveOwnTemporariesIn(const QStringList& folders,
                            const QDateTime& now = QDateTime::currentDateTimeUtc(),
                            qint64 minAge = 3600);
