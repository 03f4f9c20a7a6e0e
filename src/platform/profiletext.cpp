#include "platform/profiletext.h"

#include "platform/lines.h"

#include <algorithm>

namespace {
bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// Where each line's text begins and ends, and where the next line begins.
struct LineSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

// The lines of text (bytes or UTF-16 units), as offsets into it.
template <typename View> QList<LineSpan> lineSpans(View text) {
    QList<LineSpan> spans;
    forEachLine(text, [&](View line) {
        const qsizetype begin = line.data() - text.data();
        if (!spans.isEmpty())
            spans.last().next = begin;
        spans.append({begin, begin + line.size(), text.size()});
    });
    return spans;
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return uchar(byte) < 0x80; });
}
} // namespace

TextEncoding profileEncoding(QByteArrayView bytes) {
    const TextEncoding marked = markedEncoding(bytes);
    return marked == TextEncoding::Utf8 && !bytes.isValidUtf8() ? TextEncoding::Windows1252
                                                                : marked;
}

ProfileText::ProfileText(const QByteArray& bytes) : encoding(profileEncoding(bytes)) {
    const QByteArrayView body = QByteArrayView(bytes).sliced(byteOrderMark(encoding).size());
    // CR and LF are found as single bytes in UTF-8, and as units of the decoded text in UTF-16,
    // whose unit i comes from bytes 2i and 2i + 1 (an odd last byte is a unit of its own).
    const bool wide = isUtf16(encoding);
    const QString units = wide ? decodeText(body, encoding) : QString();
    const QList<LineSpan> spans = wide ? lineSpans(QStringView(units)) : lineSpans(body);
    auto byteAt = [&](qsizetype at) { return wide ? qMin(2 * at, body.size()) : at; };
    for (const LineSpan& span : spans) {
        const QByteArrayView text =
            body.sliced(byteAt(span.begin), byteAt(span.end) - byteAt(span.begin));
        const QByteArrayView end =
            body.sliced(byteAt(span.end), byteAt(span.next) - byteAt(span.end));
        lines.append({decodeText(text, encoding), decodeText(end, encoding), text.toByteArray()});
    }
    if (!lines.isEmpty() && !lines.first().lineBreak.isEmpty())
        lineBreak = lines.first().lineBreak;
}

void ProfileText::replace(qsizetype at, const QString& text) {
    lines[at].text = text;
    lines[at].bytes.reset();
}

void ProfileText::insert(qsizetype at, const QString& text) {
    lines.insert(at, {text, lineBreak, std::nullopt});
}

QByteArray ProfileText::toBytes() const {
    const std::optional<QByteArray> bytes = encoded(encoding);
    if (bytes && (profileEncoding(*bytes) == encoding || isAscii(*bytes)))
        return *bytes;
    // Only an 8-bit file gets here. Each of its bytes is a character of its own, so in UTF-8
    // every line keeps its meaning, and the mark keeps the file from being read as 8-bit.
    return *encoded(TextEncoding::Utf8WithMark);
}

std::optional<QByteArray> ProfileText::encoded(TextEncoding target) const {
    QByteArray out = byteOrderMark(target).toByteArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const bool followed = i + 1 < lines.size();
        const QString& end =
            line.lineBreak.isEmpty() && (followed || !line.bytes) ? lineBreak : line.lineBreak;
        // An odd last byte of UTF-16 is no whole unit: a break after it would shift every unit
        // that follows.
        const bool keep =
            target == encoding && line.bytes &&
            (end == line.lineBreak || !isUtf16(encoding) || line.bytes->size() % 2 == 0);
        const std::optional<QByteArray> text = keep ? line.bytes : encodeText(line.text, target);
        if (!text)
            return std::nullopt;
        out += *text + *encodeText(end, target);
    }
    return out;
}
