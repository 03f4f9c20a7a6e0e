#pragma once

#include <QString>

// Upper case one character into one character, so that lengths and positions never change.
// "ß" stays "ß"; letters outside the basic plane keep their two code units.
QString upperCaseCharwise(QStringView text);

// Whether upperCaseCharwise(text) contains upperNeedle (which is upper-cased already), without
// making the upper-cased copy: the search box runs this over every title on each keystroke.
bool containsUpperCased(QStringView text, QStringView upperNeedle);
