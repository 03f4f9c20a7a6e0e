#pragma once

#include "platform/filestamp.h"
#include "store/state.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The body file of a note a command adds to a group.
struct NewBody {
    QString id;
    QByteArray bytes;
};

// Writes the bodies of notes new to a group, makes them durable, and only then rewrites the
// group's index from rows, which lists them, provided the index still has the stamp expected:
// a crash leaves files that no index lists, never a listed note without its body. When a step
// fails, the bodies written go again, unless the index lists them after all. Throws as
// writeFileSafely and WriteNotesIndex do; gives the index's new stamp.
FileStamp writeNewNotes(const QString& group, const NArray& rows, const FileStamp& expected,
                        const QList<NewBody>& bodies);
