/*
 * Upper-cases UTF-16 text unit by unit and searches text for an upper-cased needle, usually
 * without building a copy. One shared table, filled on first use, gives the upper case of each
 * unit; the needle's constructor derives from it which units can start a match. A search first
 * finds candidate starts, through SSE2 blocks or the table, and then matchAt() compares the whole
 * needle there. A surrogate met in that comparison cannot be judged alone, so the search falls
 * back to upper-casing the entire text. The needle is held as a view, so its characters must
 * outlive the UpperCasedNeedle.
 */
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
    // Built once, by the first caller, and kept until the program ends, so the pointer each needle
    // stores in m_upper stays valid.
    static const auto table = [] {
        std::array<char16_t, 0x10000> upper{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t mapped = QChar::isSurrogate(c) ? c : QChar::toUpper(c);
            // A result outside the basic plane would take two units and shift later positions, so
            // such a character keeps itself.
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
        // Only a complete pair is mapped as one character; a lone surrogate goes through the
        // table, which returns it unchanged.
        if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, text[i + 1]);
            const char32_t mapped = QChar::toUpper(point);
            // A pair must stay a pair: if its upper case fell inside the basic plane, the original
            // character is kept.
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
// An ASCII character of the needle to look for, and the bit that makes a letter lower case.
struct AsciiChar {
    char16_t folded = 0;
    char16_t caseBit = 0;
};

// 'A' (0x41) gives folded 0x61 with bit 0x20, and '1' gives 0x31 with bit 0. A folded value of 0
// tells the callers to use the table instead.
AsciiChar asciiChar(char16_t upper) {
    if (upper >= 0x80)
        return {};
    // Only letters get the bit: setting it for '@' (0x40) would also match '`' (0x60).
    const char16_t caseBit = upper >= u'A' && upper <= u'Z' ? 0x20 : 0;
    return {char16_t(upper | caseBit), caseBit};
}
} // namespace

UpperCasedNeedle::UpperCasedNeedle(QStringView upperNeedle)
    : m_needle(upperNeedle), m_upper(upperTable().data()), m_mayStart(0x10000) {
    if (upperNeedle.isEmpty())
        return;
    const char16_t first = upperNeedle[0].unicode();
    // Surrogates are marked as possible starts so that they reach matchAt(), which answers Ask,
    // instead of being skipped as mismatches.
    for (char32_t c = 0; c < 0x10000; ++c)
        m_mayStart[c] = QChar::isSurrogate(c) || m_upper[c] == first;
    const AsciiChar asciiFirst = asciiChar(first);
    m_asciiFirst = asciiFirst.folded;
    m_caseBit = asciiFirst.caseBit;
    if (m_asciiFirst != 0 && upperNeedle.size() > 1) {
        const AsciiChar asciiSecond = asciiChar(upperNeedle[1].unicode());
        m_asciiSecond = asciiSecond.folded;
        m_secondCaseBit = asciiSecond.caseBit;
    }
}

UpperCasedNeedle::Match UpperCasedNeedle::matchAt(QStringView text, qsizetype start) const {
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.data()) + start;
    const char16_t* needle = reinterpret_cast<const char16_t*>(m_needle.data());
    for (qsizetype i = 0; i < m_needle.size(); ++i) {
        // This comes before the look-up because the table maps a surrogate to itself, which could
        // pass for a real answer.
        if (QChar::isSurrogate(chars[i]))
            return Match::Ask;
        if (m_upper[chars[i]] != needle[i])
            return Match::No;
    }
    return Match::Yes;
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
        switch (matchAt(text, start)) {
        case Match::Yes:
            return true;
        case Match::Ask:
            // The copy settles the question for the whole text, so no later start needs checking.
            return upperCaseCharwise(text).contains(m_needle);
        case Match::No:
            break;
        }
    }
    return false;
}

bool UpperCasedNeedle::isInAsciiText(QStringView text) const {
    // Negative when the text is shorter than the needle, which ends the loop before matchAt()
    // could read past the text.
    const qsizetype last = text.size() - m_needle.size();
    for (qsizetype start = nextStart(text, 0); start >= 0 && start <= last;
         start = nextStart(text, start + 1)) {
        switch (matchAt(text, start)) {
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

qsizetype UpperCasedNeedle::nextStartAnywhere(const char16_t* chars, qsizetype from,
                                              qsizetype end) const {
    for (qsizetype start = from; start < end; ++start) {
        if (m_mayStart[chars[start]])
            return start;
    }
    return -1;
}

// Sixteen characters at a time: any of them outside ASCII (which may upper-case to the needle's
// first characters) leaves those sixteen to the table; else a start is where the first
// character is, in either case, followed by the second.
qsizetype UpperCasedNeedle::nextStart(QStringView text, qsizetype from) const {
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    if (m_needle.isEmpty())
        return from < size ? from : -1;
#ifdef __SSE2__
    if (m_asciiFirst != 0) {
        const __m128i notAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i zero = _mm_setzero_si128();
        const __m128i caseBit = _mm_set1_epi16(short(m_caseBit));
        const __m128i first = _mm_set1_epi16(short(m_asciiFirst));
        const __m128i secondCaseBit = _mm_set1_epi16(short(m_secondCaseBit));
        const __m128i second = _mm_set1_epi16(short(m_asciiSecond));
        const bool pairs = m_asciiSecond != 0;
        // Seventeen characters are read for sixteen starts: the last start's second character.
        for (; from + 17 <= size; from += 16) {
            const auto load = [&](qsizetype at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
            };
            const __m128i low = load(from);
            const __m128i high = load(from + 8);
            const __m128i lowNext = load(from + 1);
            const __m128i highNext = load(from + 9);
            // Together these cover all seventeen characters; lowNext adds none that low and high
            // lack.
            const __m128i any = _mm_or_si128(_mm_or_si128(low, high), highNext);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, notAscii), zero)) != 0xFFFF) {
                // The table judges the first character only, so a start returned here may still
                // fail in matchAt().
                const qsizetype start = nextStartAnywhere(chars, from, from + 16);
                if (start >= 0)
                    return start;
                continue;
            }
            __m128i lowHits = _mm_cmpeq_epi16(_mm_or_si128(low, caseBit), first);
            __m128i highHits = _mm_cmpeq_epi16(_mm_or_si128(high, caseBit), first);
            // With one character, or a second one beyond ASCII, the first alone decides and
            // matchAt() checks the rest.
            if (pairs) {
                lowHits = _mm_and_si128(
                    lowHits, _mm_cmpeq_epi16(_mm_or_si128(lowNext, secondCaseBit), second));
                highHits = _mm_and_si128(
                    highHits, _mm_cmpeq_epi16(_mm_or_si128(highNext, secondCaseBit), second));
            }
            // Packing turns each 16-bit lane into one byte, so bit n stands for start from + n: a
            // hit in lane 3 of the high half sets bit 11. The lowest set bit is the earliest
            // start, so none is passed over.
            const unsigned hits = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lowHits, highHits)));
            if (hits != 0)
                return from + qCountTrailingZeroBits(hits);
        }
    }
#endif
    // Takes the last characters, too few for a block, and the whole range when the first character
    // is not ASCII or SSE2 is absent.
    return nextStartAnywhere(chars, from, size);
}

bool containsUpperCased(QStringView text, QStringView upperNeedle) {
    return UpperCasedNeedle(upperNeedle).isIn(text);
}
