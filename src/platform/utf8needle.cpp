#include "platform/utf8needle.h"

#include "platform/textcodec.h"

#include <QtAlgorithms>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>

namespace {
// The ASCII characters that a character beyond ASCII upper-cases into. A character outside the
// basic plane upper-cases into one outside it, so the basic plane is all there is to look at.
const QString& asciiReachedFromBeyond() {
    static const QString reached = [] {
        QString beyond;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                beyond.append(QChar(char16_t(c)));
        }
        QString found;
        for (const QChar c : upperCaseCharwise(beyond)) {
            if (c.unicode() < 0x80 && !found.contains(c))
                found.append(c);
        }
        return found;
    }();
    return reached;
}

bool isAsciiNeedle(const QString& needle) {
    return std::all_of(needle.cbegin(), needle.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

qsizetype codePoints(const QString& text) {
    return text.size() -
           std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

unsigned char upperAscii(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}
} // namespace

bool isAsciiText(QByteArrayView text) {
    unsigned char all = 0;
    for (const char byte : text)
        all |= static_cast<unsigned char>(byte);
    return all < 0x80;
}

Utf8Needle::Utf8Needle(const QString& upperNeedle)
    : m_needle(upperNeedle), m_upper(m_needle), m_ascii(isAsciiNeedle(upperNeedle)) {
    Q_ASSERT(!upperNeedle.isEmpty());
    m_overlapBytes = 4 * (codePoints(upperNeedle) - 1);
    if (m_ascii) {
        const QString& reached = asciiReachedFromBeyond();
        m_reachedFromBeyondAscii = std::any_of(m_needle.cbegin(), m_needle.cend(),
                                               [&](QChar c) { return reached.contains(c); });
    }
}

bool Utf8Needle::isIn(QByteArrayView text) const {
    if (m_ascii) {
        if (isInAsciiBytes(text))
            return true;
        if (!m_reachedFromBeyondAscii)
            return false;
    }
    // What is left needs a character beyond ASCII in the text, and its upper case.
    if (isAsciiText(text))
        return false;
    return m_upper.isIn(decodeUtf8(text));
}

// The needle's first character is looked for sixteen bytes at a time, in either case when it
// is a letter; only there is the rest compared.
bool Utf8Needle::isInAsciiBytes(QByteArrayView text) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype size = text.size();
    const qsizetype needleSize = m_needle.size();
    if (size < needleSize)
        return false;
    const qsizetype lastStart = size - needleSize;
    const auto matchesAt = [&](qsizetype start) {
        for (qsizetype i = 1; i < needleSize; ++i) {
            if (upperAscii(bytes[start + i]) != m_needle[i].unicode())
                return false;
        }
        return true;
    };
    const auto first = static_cast<unsigned char>(m_needle[0].unicode());
    const unsigned char caseBit = first >= 'A' && first <= 'Z' ? 0x20 : 0;
    const unsigned char wanted = first | caseBit;
    qsizetype start = 0;
#ifdef __SSE2__
    const __m128i bit = _mm_set1_epi8(char(caseBit));
    const __m128i wantedBytes = _mm_set1_epi8(char(wanted));
    // Blocks whose every byte can start a match; the rest goes one byte at a time.
    for (; start + 15 <= lastStart; start += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
        unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, bit), wantedBytes)));
        while (hits != 0) {
            const qsizetype at = start + qCountTrailingZeroBits(hits);
            hits &= hits - 1;
            if (matchesAt(at))
                return true;
        }
    }
#endif
    for (; start <= lastStart; ++start) {
        if ((bytes[start] | caseBit) == wanted && matchesAt(start))
            return true;
    }
    return false;
}
