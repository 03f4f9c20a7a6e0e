/*
 * Keeps the books for a command that takes notes out of the active group. Processed pairs each
 * note's row in Notes with its row in the shown list, notesWithout gives the rows to write while
 * Notes is still whole, and takeOut then brings the lists in line with the index written.
 * Positions coming in count rows as they were before the command.
 */
#include "store/noteremoval.h"

#include "store/rowremoval.h"

#include <algorithm>

void Processed::add(int number, int position) {
    notePositions.append(position);
    shownPositions.append(number - 1);
}

void Processed::drop(const QList<int>& positions) {
    for (int position : positions) {
        // The position must have been added before; both lists lose the entry at the same index,
        // which keeps them paired.
        const qsizetype at = notePositions.indexOf(position);
        notePositions.removeAt(at);
        shownPositions.removeAt(at);
    }
}

QList<int> positionsOf(const QList<Unfinished>& unfinished) {
    QList<int> positions;
    for (const Unfinished& note : unfinished)
        positions.append(note.position);
    return positions;
}

NArray notesWithout(QList<int> positions, const NArray& notes) {
    // The single pass below needs ascending, distinct positions: {3, 1} of five notes keeps 0, 2
    // and 4.
    std::sort(positions.begin(), positions.end());
    QList<int> kept;
    kept.reserve(notes.size() - positions.size());
    auto next = positions.cbegin();
    for (int position = 0; position < notes.size(); ++position) {
        if (next != positions.cend() && *next == position)
            ++next;
        else
            kept.append(position);
    }
    return NArray::results(&notes, std::move(kept));
}

RemovalOutcome takeOut(const Processed& processed, const FileStamp& written,
                       const QList<Unfinished>& unfinished) {
    RemovalOutcome outcome;
    outcome.done = processed.notePositions.size();
    QList<int> taken = processed.notePositions;
    std::sort(taken.begin(), taken.end());
    // Titles are read here because Notes still has its old rows. With 2 and 5 taken, a note at 7
    // is reported at 5.
    for (const Unfinished& note : unfinished) {
        // A note that stays moves down by the notes taken out before it.
        const auto below = std::lower_bound(taken.cbegin(), taken.cend(), note.position);
        outcome.left.append({int(note.position - (below - taken.cbegin())),
                             Notes.title(note.position).toString(), note.reason});
    }
    NotesStamp = written;
    if (SearchActive) {
        NArray shown = ShownNotes;
        removeRows(shown, processed.shownPositions);
        repointResults(shown, processed.notePositions);
        ShownNotes = shown;
    }
    changeNotes([&] { removeRows(Notes, processed.notePositions); });
    return outcome;
}
