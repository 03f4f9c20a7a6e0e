#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Windows1252 has no mark; it is never taken for a file by its mark alone.
enum class TextEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE, Windows1252 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes UTF-8 bytes that come after a file's mark, or from inside a file: a mark at their
// start is the character U+FEFF there and is kept, where QString::fromUtf8 would drop it.
// Invalid bytes become U+FFFD.
QString decodeUtf8(QByteArrayView bytes);

// The encoding a file's byte-order mark names: EF BB BF is UTF-8, FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian; bytes without a mark are UTF-8.
TextEncoding markedEncoding(QByteArrayView bytes);

// The byte-order mark that starts a file in the encoding; empty for an encoding without one.
QByteArrayView byteOrderMark(TextEncoding encoding);

// Decodes bytes that follow the mark, or some of them. Bytes that are not valid in the
// encoding (an odd last byte of UTF-16 included) become U+FFFD.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Decodes bytes by their byte-order mark (see markedEncoding). The mark is not part of the
// text.
DecodedText decodeMarkedText(const QByteArray& bytes);

// Encodes text in the given encoding, without the byte-order mark; none when the encoding has
// no bytes for a character of the text, which only Windows-1252 lacks.
std::optional<QByteArray> encodeText(QStringView text, TextEncoding encoding);
