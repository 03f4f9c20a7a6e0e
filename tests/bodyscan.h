#pragma once

// The bodies a search of the text finds: by a plain scan of the files, and as BodyTexts tells.
#include "randomtexts.h"
#include "store/bodytexts.h"
#include "store/notetable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

namespace {
const std::function<bool()> kNeverStopped = [] { return false; };

// What a scan of the files says: the notes, newest first, whose body holds the needle.
QStringList scanned(const QString& folder, const NArray& notes, const QString& upperNeedle) {
    QStringList found;
    for (qsizetype position = notes.size() - 1; position >= 0; --position) {
        const QFileInfo body(folder + QLatin1Char('/') + notes.id(position).toString());
        if (!body.isFile() || body.isSymLink())
            continue;
        QFile file(body.filePath());
        if (file.open(QIODevice::ReadOnly) &&
            referenceHolds(afterMark(file.readAll()), upperNeedle))
            found.append(notes.id(position).toString());
    }
    return found;
}

QStringList kept(BodyTexts& texts, const NArray& notes, const QString& upperNeedle) {
    texts.catchUp();
    const BodyNeedle needle(upperNeedle);
    QStringList found;
    for (qsizetype position = notes.size() - 1; position >= 0; --position) {
        if (texts.holds(notes.id(position), needle, kNeverStopped) == BodyTexts::Holds::Yes)
            found.append(notes.id(position).toString());
    }
    return found;
}

} // namespace
