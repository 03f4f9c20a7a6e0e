#pragma once

#include "store/workrecord.h"
#include "testfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Leaves in the notes folder the record of a command of kind (" trashing", " adding") that a
// kill cut short, written by computer (this one unless given): what the next start settles.
// Gives the record's path below the program folder.
inline QString writeCutShortRecord(const TestFolder& folder, const QString& kind,
                                   const QStringList& lines,
                                   const QString& computer = thisComputer()) {
    static int count = 0;
    const QString name =
        "Notes/" + kind + ' ' + QString::number(++count, 16).rightJustified(16, '0');
    QByteArray bytes;
    for (const QString& line : QStringList(computer) + lines)
        bytes += line.toUtf8() + "\r\n";
    folder.write(name, bytes);
    return name;
}
