/*
 * Converts single characters between Windows-1252 and UTF-16, using one table in both directions.
 */
#include "platform/windows1252.h"

#include <algorithm>
#include <iterator>

namespace {
// The characters of bytes 0x80-0x9F; an unassigned byte holds its own value.
constexpr char16_t kBytes80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QChar fromWindows1252(uchar byte) {
    return byte >= 0x80 && byte <= 0x9F ? QChar(kBytes80To9F[byte - 0x80]) : QChar(byte);
}

// The table is searched first: 0x20AC sits at index 0 and gives byte 0x80. A unit from 0x80 to
// 0x9F that is not in the table, such as 0x80 itself, gives -1.
int toWindows1252(char16_t unit) {
    const auto* found = std::find(std::begin(kBytes80To9F), std::end(kBytes80To9F), unit);
    if (found != std::end(kBytes80To9F))
        return 0x80 + int(found - std::begin(kBytes80To9F));
    return unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF) ? int(unit) : -1;
}
