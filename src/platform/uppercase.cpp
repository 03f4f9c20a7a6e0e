#include "platform/uppercase.h"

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

bool containsUpperCased(QStringView text, QStringView upperNeedle) {
    const qsizetype needleSize = upperNeedle.size();
    const qsizetype size = text.size();
    if (needleSize == 0)
        return true;
    const auto& upper = upperTable();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.data());
    const char16_t* needle = reinterpret_cast<const char16_t*>(upperNeedle.data());
    for (qsizetype start = 0; start + needleSize <= size; ++start) {
        const char16_t c = chars[start];
        if (QChar::isSurrogate(c))
            return upperCaseCharwise(text).contains(upperNeedle);
        if (upper[c] != needle[0])
            continue;
        qsizetype matched = 1;
        for (; matched < needleSize; ++matched) {
            const char16_t next = chars[start + matched];
            if (QChar::isSurrogate(next))
                return upperCaseCharwise(text).contains(upperNeedle);
            if (upper[next] != needle[matched])
                break;
        }
        if (matched == needleSize)
            return true;
    }
    return false;
}
