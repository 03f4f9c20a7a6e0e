#include "ui/main/rowremoval.h"

#include <QSet>

#include <algorithm>
#include <utility>

void removeRows(NArray& rows, QList<int> positions) {
    if (positions.isEmpty())
        return;
    std::sort(positions.begin(), positions.end());
    NArray kept;
    kept.reserve(rows.size() - positions.size());
    auto next = positions.cbegin();
    for (int i = 0; i < rows.size(); ++i) {
        if (next != positions.cend() && *next == i)
            ++next;
        else
            kept.append(rows.at(i));
    }
    rows = std::move(kept);
}

void repointResults(NArray& results, QList<int> removedPositions) {
    std::sort(removedPositions.begin(), removedPositions.end());
    for (QStringList& row : results) {
        const int position = row[2].toInt();
        const auto below =
            std::lower_bound(removedPositions.cbegin(), removedPositions.cend(), position) -
            removedPositions.cbegin();
        if (below > 0)
            row[2] = QString::number(position - below);
    }
}

QList<int> unlistedIn(const NArray& rows, const QList<int>& positions) {
    QSet<QString> ids;
    for (int position : positions)
        ids.insert(Notes.at(position).at(0));
    QSet<QString> listed;
    for (const QStringList& row : rows) {
        if (ids.contains(row.at(0)))
            listed.insert(row.at(0));
    }
    QList<int> unlisted;
    for (int position : positions) {
        if (!listed.contains(Notes.at(position).at(0)))
            unlisted.append(position);
    }
    return unlisted;
}
