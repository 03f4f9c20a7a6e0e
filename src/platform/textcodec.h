#pragma once

#include <QByteArray>
#include <QString>

enum class TextEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes bytes by their byte-order mark: EF BB BF is UTF-8, FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian, anything else UTF-8. The mark is not part of the text. Bytes
// that are not valid in the encoding (an odd last byte of UTF-16 included) become U+FFFD.
DecodedText decodeMarkedText(const QByteArray& bytes);

// Encodes text in the given encoding, with its byte-order mark where it has one.
QByteArray encodeText(const QString& text, TextEncoding encoding);
