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

    // For many texts that lie back to back in one: the first position at or after from where a
    // match may start in text, judged by its first two characters, or -1. Text that is all
    // ASCII, as most titles are, is looked at sixteen characters at a time.
    qsizetype nextStart(QStringView text, qsizetype from) const;
    // Whether upperCaseCharwise(text) holds the needle at start, which leaves room for it; a
    // surrogate on the way leaves the answer to isIn() of the whole text.
    enum class Match { No, Yes, Ask };
    Match matchAt(QStringView text, qsizetype start) const;
    qsizetype size() const { return m_needle.size(); }

private:
    bool isInAnyText(QStringView text) const;
    bool isInAsciiText(QStringView text) const;
    qsizetype nextStartAnywhere(const char16_t* chars, qsizetype from, qsizetype end) const;

    QStringView m_needle;
    const char16_t* m_upper;               // the upper case of every basic-plane character
    std::vector<unsigned char> m_mayStart; // by UTF-16 unit
    // An ASCII first character of the needle, and the bit that folds the case of a letter; the
    // same for the second character, when it is ASCII too.
    char16_t m_asciiFirst = 0;
    char16_t m_caseBit = 0;
    char16_t m_asciiSecond = 0;
    char16_t m_secondCaseBit = 0;
};
