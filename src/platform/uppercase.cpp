#include "platform/uppercase.h"

#include <QtAlgorithms>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>

namespace {
// The upper case of every character of the basic plane; surrogates map to themselves, since
// a letter outside the basic plane is upper-cased as a pair.
const std::array<char16_t, 0x10000>& upperTable() {
    static const auto table = [] {
        std::array<char16_t, 0x10000> upper{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t mapped = QChar::isSurrogate(c) ? c : QChar::toUpper(c);
            upper[c] = QChar::requiresSurrogates(mapped) ? char16_t(c) : char16_t(mapped);
        }
        return upper;
    }();
    return table;
}
} // namespace

QString upperCaseCharwise(QStringView text) {
    const auto& upper = upperTable();
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, text[i + 1]);
            const char32_t mapped = QChar::toUpper(point);
            const char32_t kept = QChar::requiresSurrogates(mapped) ? mapped : point;
            out[i] = QChar(QChar::highSurrogate(kept));
            out[i + 1] = QChar(QChar::lowSurrogate(kept));
            ++i;
        } else {
            out[i] = QChar(upper[c.unicode()]);
        }
    }
    return result;
}

namespace {
// Whether upperCaseCharwise(text) holds upperNeedle at start. A surrogate, or any need of one,
// leaves the question to the whole text upper-cased.
enum class Match { No, Yes, Ask };
Match matchAt(const char16_t* chars, qsizetype start, QStringView upperNeedle) {
    const auto& upper = upperTable();
    const char16_t* needle = reinterpret_cast<const char16_t*>(upperNeedle.data());
    for (qsizetype i = 0; i < upperNeedle.size(); ++i) {
        const char16_t c = chars[start + i];
        if (QChar::isSurrogate(c))
            return Match::Ask;
        if (upper[c] != needle[i])
            return Match::No;
    }
    return Match::Yes;
}
} // namespace

UpperCasedNeedle::UpperCasedNeedle(QStringView upperNeedle)
    : m_needle(upperNeedle), m_mayStart(0x10000) {
    if (upperNeedle.isEmpty())
        return;
    const char16_t first = upperNeedle[0].unicode();
    const auto& upper = upperTable();
    for (char32_t c = 0; c < 0x10000; ++c)
        m_mayStart[c] = QChar::isSurrogate(c) || upper[c] == first;
    if (first < 0x80) {
        const bool letter = first >= u'A' && first <= u'Z';
        m_caseBit = letter ? 0x20 : 0;
        m_asciiFirst = first | m_caseBit;
    }
}

bool UpperCasedNeedle::isIn(QStringView text) const {
    if (m_needle.isEmpty())
        return true;
    return m_asciiFirst != 0 ? isInAsciiText(text) : isInAnyText(text);
}

bool UpperCasedNeedle::isInAnyText(QStringView text) const {
    const qsizetype needleSize = m_needle.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.data());
    for (qsizetype start = 0; start + needleSize <= text.size(); ++start) {
        if (!m_mayStart[chars[start]])
            continue;
        switch (matchAt(chars, start, m_needle)) {
        case Match::Yes:
            return true;
        case Match::Ask:
            return upperCaseCharwise(text).contains(m_needle);
        case Match::No:
            break;
        }
    }
    return false;
}

// Most titles are ASCII: eight characters at a time are checked for one outside ASCII, which
// leaves the title to isInAnyText, and for the needle's first character in either case; only
// there is the rest of the needle compared.
bool UpperCasedNeedle::isInAsciiText(QStringView text) const {
#ifdef __SSE2__
    const qsizetype needleSize = m_needle.size();
    const qsizetype size = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.data());
    const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i caseBit = _mm_set1_epi16(short(m_caseBit));
    const __m128i first = _mm_set1_epi16(short(m_asciiFirst));
    // Blocks of eight, the last one ending at the end of the text: it may overlap the one
    // before, which checks a few characters twice and needs no loop for the rest.
    if (size < 8)
        return isInAnyText(text);
    for (qsizetype block = 0; block < size; block += 8) {
        const qsizetype at = std::min(block, size - 8);
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notAscii), zero)) != 0xFFFF)
            return isInAnyText(text);
        unsigned starts =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(units, caseBit), first)));
        while (starts != 0) {
            const qsizetype start = at + qCountTrailingZeroBits(starts) / 2;
            starts &= starts - 1;
            starts &= starts - 1;
            if (start + needleSize <= size && matchAt(chars, start, m_needle) == Match::Yes)
                return true;
        }
    }
    return false;
#else
    return isInAnyText(text);
#endif
}

bool containsUpperCased(QStringView text, QStringView upperNeedle) {
    return UpperCasedNeedle(upperNeedle).isIn(text);
}
