#pragma once

#include <QFile>

// Opens file for reading the file at the native path the way other programs expect of a
// Windows program: they may read, write, rename and delete the file meanwhile. Qt's own opening
// refuses them a rename or a delete, so a sync client, the draft's writer or a replace would
// fail while a reader holds the file. Empty once open, else the system's reason.
QString openSharedForReading(QFile& file, const QString& path);
