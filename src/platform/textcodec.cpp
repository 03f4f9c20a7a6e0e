#include "platform/textcodec.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {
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
        if (out[i].isHighSurrogate() && i + 1 < units && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    if (size % 2 != 0)
        text.append(QChar::ReplacementCharacter);
    return text;
}

QByteArray encodeUtf16(const QString& text, bool bigEndian) {
    QByteArray bytes(2 * (text.size() + 1), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    auto put = [&](qsizetype at, char16_t unit) {
        if (bigEndian)
            qToBigEndian<quint16>(unit, out + 2 * at);
        else
            qToLittleEndian<quint16>(unit, out + 2 * at);
    };
    put(0, 0xFEFF);
    for (qsizetype i = 0; i < text.size(); ++i)
        put(i + 1, text[i].unicode());
    return bytes;
}
} // namespace

QString decodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

DecodedText decodeMarkedText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {decodeUtf8(QByteArrayView(bytes).sliced(3)), TextEncoding::Utf8WithMark};
    if (bytes.startsWith("\xFF\xFE"))
        return {decodeUtf16(bytes.constData() + 2, bytes.size() - 2, false), TextEncoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {decodeUtf16(bytes.constData() + 2, bytes.size() - 2, true), TextEncoding::Utf16BE};
    return {QString::fromUtf8(bytes), TextEncoding::Utf8};
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8WithMark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}
