#pragma once

// Random note texts and the plain reference of what a text holds, for the tests of the text
// search.
#include "platform/uppercase.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QtTest>

#include <random>

namespace {
const QByteArray kMark = "\xEF\xBB\xBF";

// A body's text: what follows its one mark.
QByteArray afterMark(QByteArray bytes) {
    if (bytes.startsWith(kMark))
        bytes.remove(0, kMark.size());
    return bytes;
}

// What a text holds, the plain way: decoded whole, upper-cased one character to one, searched as
// a string. A text that is not UTF-8 holds nothing.
bool referenceHolds(const QByteArray& bytes, const QString& upperNeedle) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && upperCaseCharwise(text).contains(upperNeedle);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Random texts made of pieces that catch the faults of a search that takes shortcuts: letters
// whose upper case is ASCII though they are not (the dotless i, the long s), ß that stays ß,
// the Kelvin sign, pairs of surrogates, line breaks, a second mark, and bytes that are no UTF-8.
class RandomTexts {
public:
    explicit RandomTexts(unsigned seed) : m_random(seed) {}

    QByteArray body() {
        static const QStringList pieces{
            "a",       "s",      "S",   "i", "I", "k",    "x",
            " ",       "ı",      "İ",   "ß", "ẞ", "ſ",    "ä",
            "Ä",       "\u212A", "σ",   "😀", "𐐨", "\r\n", QStringLiteral("\uFEFF"),
            "strasse", "STRAẞE", "Kiss"};
        QByteArray bytes = oneIn(3) ? kMark : QByteArray();
        const int length = int(m_random() % 60);
        for (int i = 0; i < length; ++i)
            bytes += (oneIn(3) ? pieces[int(m_random() % 8)] : pick(pieces)).toUtf8();
        if (oneIn(12))
            bytes.insert(int(m_random() % (bytes.size() + 1)), invalid());
        return bytes;
    }

    QString needle() {
        static const QStringList pieces{"s",
                                        "S",
                                        "i",
                                        "I",
                                        "a",
                                        "k",
                                        "ı",
                                        "ß",
                                        "ä",
                                        "ſ",
                                        "😀",
                                        "𐐨",
                                        " ",
                                        "ss",
                                        "Kis",
                                        "\u212A",
                                        QStringLiteral("\uFEFF")};
        QString text;
        const int length = 1 + int(m_random() % 3);
        for (int i = 0; i < length; ++i)
            text += pick(pieces);
        return upperCaseCharwise(text);
    }

    int below(int limit) { return int(m_random() % unsigned(limit)); }

private:
    bool oneIn(unsigned n) { return m_random() % n == 0; }
    const QString& pick(const QStringList& list) { return list[int(m_random() % list.size())]; }
    QByteArray invalid() {
        static const QList<QByteArray> bytes{"\xFF",     "\xC3",         "\xE2\x82",
                                             "\xC0\x80", "\xED\xA0\x80", "\x80"};
        return bytes[int(m_random() % bytes.size())];
    }

    std::mt19937 m_random;
};

} // namespace
