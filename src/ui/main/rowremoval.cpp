/*
 * Adjusts note rows and search results after removals, and finds the notes a list does not show.
 */
#include "ui/main/rowremoval.h"

#include <QSet>

#include <algorithm>
#include <utility>

void removeRows(NArray& rows, QList<int> positions) {
    std::sort(positions.begin(), positions.end());
    rows.removeRows(positions);
}

// The removed notes' own rows must be gone from results already, since they would end up pointing
// at other notes.
void repointResults(NArray& results, QList<int> removedPositions) {
    std::sort(removedPositions.begin(), removedPositions.end());
    for (qsizetype row = 0; row < results.size(); ++row) {
        const int position = results.position(row);
        // With 2 and 5 removed, a result at 7 has two below it and becomes 5; one at 3 becomes 2.
        const auto below =
            std::lower_bound(removedPositions.cbegin(), removedPositions.cend(), position) -
            removedPositions.cbegin();
        if (below > 0)
            results.setPosition(row, int(position - below));
    }
}

// Compares by id, as positions in rows and in Notes differ; the answer keeps the order of
// positions.
QList<int> unlistedIn(const NArray& rows, const QList<int>& positions) {
    QSet<QString> ids;
    for (int position : positions)
        ids.insert(Notes.id(position).toString());
    QSet<QString> listed;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString id = rows.id(row).toString();
        if (ids.contains(id))
            listed.insert(id);
    }
    QList<int> unlisted;
    for (int position : positions) {
        if (!listed.contains(Notes.id(position).toString()))
            unlisted.append(position);
    }
    return unlisted;
}
