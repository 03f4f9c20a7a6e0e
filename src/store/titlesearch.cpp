#include "store/titlesearch.h"

namespace {
QList<int> titleByTitle(const NArray& notes, const UpperCasedNeedle& needle) {
    QList<int> found;
    for (qsizetype row = 0; row < notes.size(); ++row) {
        if (needle.isIn(notes.title(row)))
            found.append(int(row));
    }
    return found;
}
} // namespace

// The needle's possible starts are found along the whole text; the rows are walked along with
// them, and a start outside a title (in an id, or too close to the title's end) is passed over.
QList<int> titlesContaining(const NArray& notes, const UpperCasedNeedle& needle) {
    if (notes.isResults() || !notes.rowsInTextOrder() || needle.size() == 0)
        return titleByTitle(notes, needle);
    const QStringView text = notes.text();
    QList<int> found;
    qsizetype start = needle.nextStart(text, 0);
    for (qsizetype row = 0; row < notes.size() && start >= 0; ++row) {
        const NArray::Span title = notes.titleSpan(row);
        if (start < title.start)
            start = needle.nextStart(text, title.start);
        while (start >= 0 && start + needle.size() <= title.end) {
            const UpperCasedNeedle::Match match = needle.matchAt(text, start);
            if (match != UpperCasedNeedle::Match::No) {
                if (match == UpperCasedNeedle::Match::Yes || needle.isIn(notes.title(row)))
                    found.append(int(row));
                break;
            }
            start = needle.nextStart(text, start + 1);
        }
        if (start >= 0 && start < title.end)
            start = needle.nextStart(text, title.end);
    }
    return found;
}
