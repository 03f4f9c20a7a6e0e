/*
 * Writes the time to the minute, without converting its zone.
 */
#include "store/sync/conflicttitle.h"

QString conflictTitle(const QString& title, const QDateTime& when) {
    return QStringLiteral("%1 (conflict %2)")
        .arg(title, when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}
