#pragma once

#include <QString>

// A count of notes as a message says it: "1 note", "3 notes", "1,500 notes".
QString noteCount(qsizetype count);
