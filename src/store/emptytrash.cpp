/*
 * Empties the trash with one EmptyTrash call per entry, so that progress can tick after each.
 */
#include "store/emptytrash.h"

QStringList removeFromTrash(const QList<TrashEntry>& entries, CommandProgress& progress) {
    progress.stage(QStringLiteral("Removing deleted notes"), entries.size());
    QStringList stayed;
    for (const TrashEntry& entry : entries) {
        stayed.append(EmptyTrash({entry}));
        progress.tick();
    }
    return stayed;
}
