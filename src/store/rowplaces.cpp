#include "store/rowplaces.h"

#include "platform/names.h"
#include "platform/programfolder.h"
#include "store/paths.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Whether one id comes before another in the order ids are given: as numbers, for ids without
// leading zeros are the longer the larger.
bool comesBefore(QStringView id, QStringView other) {
    return id.size() != other.size() ? id.size() < other.size() : id < other;
}
} // namespace

bool idIsFree(const NArray& rows, const QString& group, const QString& id) {
    if (!isNoteId(id) || id.startsWith(QLatin1Char('0')))
        return false;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.id(row) == id)
            return false;
    }
    return !QFileInfo::exists(nativePath(noteBodyPath(group, id)));
}

qsizetype placeFor(const NArray& rows, QStringView id, qsizetype place) {
    place = std::min(place, rows.size());
    while (place > 0 && comesBefore(id, rows.id(place - 1)))
        --place;
    while (place < rows.size() && comesBefore(rows.id(place), id))
        ++place;
    return place;
}

NArray withRowAt(const NArray& rows, qsizetype place, const QString& id, const QString& title) {
    NArray placed;
    placed.reserve(rows.size() + 1, rows.text().size() + id.size() + title.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (row == place)
            placed.append(id, title);
        placed.append(rows.id(row), rows.title(row));
    }
    if (place == rows.size())
        placed.append(id, title);
    return placed;
}
