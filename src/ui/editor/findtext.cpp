/*
 * Finds literal text in a body, with optional case and whole-word tests. findNext() turns the
 * selection and the direction into a search: downwards it hands the rest of the body to
 * findInRange(), upwards it steps back one start at a time. Both accept a place only through
 * matchesAt(), so the two directions agree on what a match is.
 */
#include "ui/editor/findtext.h"

namespace {
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isWholeWord(QStringView body, qsizetype start, qsizetype length) {
    const qsizetype end = start + length;
    return (start == 0 || !isWordCharacter(body[start - 1])) &&
           (end == body.size() || !isWordCharacter(body[end]));
}

Qt::CaseSensitivity caseOf(const FindRequest& request) {
    return request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool matchesAt(QStringView body, const FindRequest& request, qsizetype start) {
    const qsizetype length = request.text.size();
    return body.mid(start, length).compare(request.text, caseOf(request)) == 0 &&
           (!request.wholeWord || isWholeWord(body, start, length));
}
} // namespace

qsizetype findInRange(QStringView body, const FindRequest& request, qsizetype from,
                      qsizetype length) {
    const qsizetype size = request.text.size();
    if (size == 0 || from < 0 || length < size)
        return -1;
    // The last start that leaves room for the whole text: with a body of 10, from 4, length 20 and
    // a text of 3, it is min(24, 10) - 3 = 7.
    const qsizetype lastStart = std::min(from + length, body.size()) - size;
    // After a rejected place the search moves on by one character, not by the text's length, so an
    // overlapping match is still found.
    for (qsizetype start = body.indexOf(request.text, from, caseOf(request));
         start >= 0 && start <= lastStart;
         start = body.indexOf(request.text, start + 1, caseOf(request))) {
        if (matchesAt(body, request, start))
            return start;
    }
    return -1;
}

qsizetype findNext(QStringView body, const FindRequest& request, qsizetype selectionStart,
                   qsizetype selectionLength) {
    if (request.down) {
        const qsizetype from = selectionLength != 0 ? selectionStart + selectionLength : 0;
        return findInRange(body, request, from, body.size() - from);
    }
    // With a selection at 10 and a text of 3, the starts 7 down to 0 are tried.
    for (qsizetype start = selectionStart - request.text.size(); start >= 0; --start) {
        if (!request.text.isEmpty() && matchesAt(body, request, start))
            return start;
    }
    return -1;
}
