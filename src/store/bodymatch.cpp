#include "store/bodymatch.h"

#include "platform/folderreader.h"
#include "platform/utf8needle.h"

#include <QByteArrayView>
#include <QScopeGuard>

#include <algorithm>

namespace {
const QByteArrayView kMark("\xEF\xBB\xBF");

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many bytes a character takes whose UTF-8 starts with this byte.
int sequenceLength(char byte) {
    const auto lead = static_cast<unsigned char>(byte);
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The length of the text up to a character that the bytes read so far do not yet complete.
qsizetype wholeCharacters(QByteArrayView text) {
    const qsizetype size = text.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, size); ++back) {
        const char byte = text[size - back];
        if (!isContinuation(byte))
            return sequenceLength(byte) > back ? size - back : size;
    }
    return size;
}

// Where the bytes start that a match ending in a later piece may begin in: at the first
// character within overlap bytes of the end.
qsizetype overlapStart(QByteArrayView text, qsizetype overlap) {
    qsizetype start = std::max<qsizetype>(0, text.size() - overlap);
    while (start > 0 && isContinuation(text[start]))
        --start;
    return start;
}

bool isNoteIdText(QStringView id) {
    return !id.isEmpty() &&
           std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

// The body is read a piece at a time into window, after what is kept of the pieces before:
// the bytes a match may still span, and a character the last piece cut off. Only the whole
// characters are checked, and all of them must be UTF-8: the body is read to its end even
// after a match.
bool bodyHolds(FolderReader& folder, QStringView id, const Utf8Needle& needle, QByteArray& window,
               qsizetype pieceSize, const std::function<bool()>& stopped) {
    Q_ASSERT(pieceSize >= 4);
    if (!isNoteIdText(id) || !folder.open(id.toString()))
        return false;
    const auto closeFile = qScopeGuard([&folder] { folder.close(); });
    window.resize(0);
    bool found = false;
    for (bool first = true;; first = false) {
        if (stopped && stopped())
            return false;
        const qsizetype kept = window.size();
        window.resize(kept + pieceSize);
        const qsizetype got = folder.read(window.data() + kept, pieceSize);
        if (got < 0)
            return false;
        window.resize(kept + got);
        if (first && window.startsWith(kMark))
            window.remove(0, kMark.size());
        const bool end = got < pieceSize;
        const QByteArrayView text(window.constData(),
                                  end ? window.size() : wholeCharacters(window));
        if (!text.isValidUtf8())
            return false;
        found = found || needle.isIn(text);
        if (end)
            return found;
        window.remove(0, overlapStart(text, needle.overlapBytes()));
    }
}
