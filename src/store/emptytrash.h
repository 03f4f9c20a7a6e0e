#pragma once

#include "store/commandprogress.h"
#include "store/trash.h"

#include <QList>
#include <QStringList>

// Removes the entries from the trash for good, one tick each: emptying a trash of 100,000 notes
// takes what removing 200,000 files takes. Gives one reason for each entry that stayed.
QStringList removeFromTrash(const QList<TrashEntry>& entries, CommandProgress& progress);
