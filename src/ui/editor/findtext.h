#pragma once

#include <QString>

// What the find dialog asks for.
struct FindRequest {
    QString text;
    bool matchCase = false;
    bool wholeWord = false; // both neighbours of a match must not be letters, digits or '_'
    bool down = true;
};

// The start of the first match that lies wholly inside the range [from, from + length) of the
// body, or -1.
qsizetype findInRange(QStringView body, const FindRequest& request, qsizetype from,
                      qsizetype length);

// One find-next from the selection: downwards the search starts after a selection, or at the
// top without one; upwards it finds the match with the greatest start that ends at or before
// the selection's start. It never wraps around. The match's start, or -1.
qsizetype findNext(QStringView body, const FindRequest& request, qsizetype selectionStart,
                   qsizetype selectionLength);
