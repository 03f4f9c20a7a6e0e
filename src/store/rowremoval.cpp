#include "store/rowremoval.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

void removeRows(NArray& rows, QList<int> positions) {
    std::sort(positions.begin(), positions.end());
    rows.removeRows(positions);
}

void repointResults(NArray& results, QList<int> removedPositions) {
    std::sort(removedPositions.begin(), removedPositions.end());
    for (qsizetype row = 0; row < results.size(); ++row) {
        const int position = results.position(row);
        const auto below =
            std::lower_bound(removedPositions.cbegin(), removedPositions.cend(), position) -
            removedPositions.cbegin();
        if (below > 0)
            results.setPosition(row, int(position - below));
    }
}

namespace {
// A quick hash of an id for a bitmap that rules most rows out before a set is asked.
quint16 idBits(QStringView id) {
    quint32 hash = 2166136261u;
    for (const QChar c : id)
        hash = (hash ^ c.unicode()) * 16777619u;
    return quint16(hash ^ (hash >> 16));
}
} // namespace

QList<int> unlistedIn(const NArray& rows, const QList<int>& positions, const NArray& notes) {
    // Views into notes, which does not change meanwhile: no string is made per row, and a
    // million rows are mostly ruled out by the bitmap alone.
    QSet<QStringView> ids;
    std::vector<bool> mayBe(1 << 16);
    for (int position : positions) {
        ids.insert(notes.id(position));
        mayBe[idBits(notes.id(position))] = true;
    }
    QSet<QStringView> listed;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QStringView rowId = rows.id(row);
        if (!mayBe[idBits(rowId)])
            continue;
        const auto id = ids.constFind(rowId);
        if (id != ids.cend())
            listed.insert(*id);
    }
    QList<int> unlisted;
    for (int position : positions) {
        if (!listed.contains(notes.id(position)))
            unlisted.append(position);
    }
    return unlisted;
}
