#pragma once

#include <QChar>

// Windows-1252, the code page 8-bit initialization files come in. It is Latin-1 but for
// 0x80-0x9F, which hold typographic characters; the five bytes it leaves unassigned there
// stand for the control characters of the same value, so that any bytes decode and encode
// back unchanged.

QChar fromWindows1252(uchar byte);

// The byte of a UTF-16 unit, or -1 when Windows-1252 has none for it.
int toWindows1252(char16_t unit);
