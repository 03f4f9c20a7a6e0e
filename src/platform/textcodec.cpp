/*
 * Converts between QString and bytes in UTF-8, UTF-16 of either byte order and Windows-1252.
 * decodeMarkedText picks the encoding from the leading mark, cuts the mark off and leaves the rest
 * to decodeText, which chooses the decoder. encodeText goes the other way and adds no mark;
 * byteOrderMark supplies it separately.
 */
#include "platform/textcodec.h"

#include "platform/windows1252.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {
// The bytes 00 41 give U+0041 as big endian and U+4100 as little endian.
QString decodeUtf16(const char* data, qsizetype size, bool bigEndian) {
    const qsizetype units = size / 2;
    QString text(units, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i) {
        const auto* unit = reinterpret_cast<const uchar*>(data + 2 * i);
        out[i] =
            QChar(bigEndian ? qFromBigEndian<quint16>(unit) : qFromLittleEndian<quint16>(unit));
    }
    // A surrogate that is not half of a pair is no character: it could not be written back as
    // UTF-8.
    for (qsizetype i = 0; i < units; ++i) {
        // A valid pair is stepped over whole: D83D DE00 stays, while D83D 0041 becomes FFFD 0041.
        // The bound on i + 1 keeps a high surrogate in last place from reading past the end.
        if (out[i].isHighSurrogate() && i + 1 < units && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    // Five bytes make two units and a replacement character, so a cut-off last unit stays visible.
    if (size % 2 != 0)
        text.append(QChar::ReplacementCharacter);
    return text;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bigEndian)
            qToBigEndian<quint16>(text[i].unicode(), out + 2 * i);
        else
            qToLittleEndian<quint16>(text[i].unicode(), out + 2 * i);
    }
    return bytes;
}

QString decodeWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    // The cast to uchar matters where char is signed: byte 0x80 would otherwise arrive as a
    // negative number.
    std::transform(bytes.begin(), bytes.end(), text.begin(),
                   [](char byte) { return fromWindows1252(uchar(byte)); });
    return text;
}

std::optional<QByteArray> encodeWindows1252(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = toWindows1252(text[i].unicode());
        // One character without a Windows-1252 byte rejects the whole text, so nothing is silently
        // lost.
        if (byte < 0)
            return std::nullopt;
        bytes[i] = char(byte);
    }
    return bytes;
}
} // namespace

QString decodeUtf8(QByteArrayView bytes) {
    // Stateless treats the input as complete, so a sequence cut off at its end is not held back
    // for a later call. ConvertInitialBom keeps a leading mark as U+FEFF: decodeMarkedText has
    // already removed the real one, and a second is content.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

TextEncoding markedEncoding(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8WithMark;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    // Bytes without a mark count as UTF-8; Windows-1252 is never detected here, so a caller has to
    // ask for it.
    return TextEncoding::Utf8;
}

// The view refers to a string literal and stays valid after the return.
QByteArrayView byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8WithMark:
        return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE:
        return "\xFF\xFE";
    case TextEncoding::Utf16BE:
        return "\xFE\xFF";
    case TextEncoding::Utf8:
    case TextEncoding::Windows1252:
        break;
    }
    // The empty view has size 0, so decodeMarkedText cuts nothing off.
    return {};
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return decodeUtf16(bytes.data(), bytes.size(), false);
    case TextEncoding::Utf16BE:
        return decodeUtf16(bytes.data(), bytes.size(), true);
    case TextEncoding::Windows1252:
        return decodeWindows1252(bytes);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithMark:
        break;
    }
    return decodeUtf8(bytes);
}

DecodedText decodeMarkedText(const QByteArray& bytes) {
    const TextEncoding encoding = markedEncoding(bytes);
    // The mark was just found at the start, so the slice cannot exceed the bytes: EF BB BF 41
    // loses 3 and decodes to "A".
    return {decodeText(QByteArrayView(bytes).sliced(byteOrderMark(encoding).size()), encoding),
            encoding};
}

// Only Windows-1252 can yield nullopt.
std::optional<QByteArray> encodeText(QStringView text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Windows1252:
        return encodeWindows1252(text);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8WithMark:
        break;
    }
    return text.toUtf8();
}
