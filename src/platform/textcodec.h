#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TextEncoding { Utf8, Utf8WithMark, Utf16LE, Utf16BE };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes UTF-8 bytes that come after a file's mark, or from inside a file: a mark at their
// start is the character U+FEFF there and is kept, where QString::fromUtf8 would drop it.
// Invalid bytes become U+FFFD.
QString decodeUtf8(QByteArrayView bytes);

// Decodes bytes by their byte-order mark: EF BB BF is UTF-8, FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian, anything else UTF-8. The mark is not part of the text. Bytes
// that are not valid in the encoding (an odd last byte of UTF-16 included) become U+FFFD.
DecodedText decodeMarkedText(const QByteArray& bytes);

// Encodes text in the given encoding, with its byte-order mark where it has one.
QByteArray encodeText(const QString& text, TextEncoding encoding);
