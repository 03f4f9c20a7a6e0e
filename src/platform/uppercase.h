#pragma once

#include <QString>

// Upper case one character into one character, so that lengths and positions never change.
// "ß" stays "ß"; letters outside the basic plane keep their two code units.
QString upperCaseCharwise(QStringView text);

// Upper case by the rules of the user's locale, as shown to the user.
QString upperCaseLinguistic(const QString& text);
