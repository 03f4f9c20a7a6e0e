/*
 * Words a count for messages, digits grouped by the default locale; only 1 is singular.
 */
#include "ui/main/notecount.h"

#include <QLocale>

QString noteCount(qsizetype count) {
    const QString number = QLocale().toString(qlonglong(count));
    return count == 1 ? number + QStringLiteral(" note") : number + QStringLiteral(" notes");
}
