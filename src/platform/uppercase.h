#pragma once

#include <QString>

#include <vector>

// Upper case one character into one character, so that lengths and positions never change.
// "ß" stays "ß"; letters outside the basic plane keep their two code units.
QString upperCaseCharwise(QStringView text);

// Whether upperCaseCharwise(text) contains upperNeedle (which is upper-cased already), without
// making the upper-cased copy: the search box runs this over every title on each keystroke.
bool containsUpperCased(QStringView text, QStringView upperNeedle);

// containsUpperCased for one needle and many texts: the characters that can start a match are
// marked once, so that most characters of a text cost one look-up.
class UpperCasedNeedle {
public:
    explicit UpperCasedNeedle(QStringView upperNeedle);
    bool isIn(QStringView text) const;

private:
    bool isInAnyText(QStringView text) const;
    bool isInAsciiText(QStringView text) const;

    QStringView m_needle;
    std::vector<unsigned char> m_mayStart; // by UTF-16 unit
    // An ASCII first character of the needle, and the bit that folds the case of a letter.
    char16_t m_asciiFirst = 0;
    char16_t m_caseBit = 0;
};
