#pragma once

#include "platform/uppercase.h"

#include <QByteArrayView>
#include <QString>

// Whether UTF-8 text holds a needle once both are upper-cased one character to one, as the
// search box compares titles: exactly what decoding the text and looking for the needle in
// upperCaseCharwise of it would find, without decoding where that cannot change the answer.
//
// A needle of ASCII is looked for in the bytes themselves: every byte of a character beyond
// ASCII is above 0x7F, so it never takes part in such a match, and ASCII letters upper-case
// within ASCII. Only a few characters beyond ASCII upper-case into ASCII (the dotless i into
// I, the long s into S); a text holding the needle only through one of them is decoded.
class Utf8Needle {
public:
    // upperNeedle is upper-cased already (upperCaseCharwise) and not empty.
    explicit Utf8Needle(const QString& upperNeedle);
    Utf8Needle(const Utf8Needle&) = delete;
    Utf8Needle& operator=(const Utf8Needle&) = delete;

    // Whether the text holds the needle; text is valid UTF-8 made of whole characters.
    bool isIn(QByteArrayView text) const;
    // Whether a title holds the needle.
    bool isInTitle(QStringView title) const { return m_upper.isIn(title); }

    // A match that ends in a later piece of a text begins within this many bytes before the
    // end of the pieces checked so far: the needle's characters but one, four bytes each.
    qsizetype overlapBytes() const { return m_overlapBytes; }

private:
    bool isInAsciiBytes(QByteArrayView text) const;

    const QString m_needle;
    const UpperCasedNeedle m_upper;
    const bool m_ascii;
    // An ASCII needle holds a character that a character beyond ASCII upper-cases into.
    bool m_reachedFromBeyondAscii = false;
    qsizetype m_overlapBytes = 0;
};

// Whether text holds bytes of ASCII only.
bool isAsciiText(QByteArrayView text);
