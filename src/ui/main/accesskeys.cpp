/*
 * Hands out menu access keys in two passes: the first collects the keys that captions already
 * mark, the second gives unmarked entries free ones, so an early entry cannot take a key marked
 * further down.
 */
#include "ui/main/accesskeys.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace {
// The access key of a caption ("E&xit" has x), or a null character.
QChar accessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        // Steps over the second sign of "&&", which Qt shows as a plain ampersand: "A&&B" has no
        // access key.
        ++i;
    }
    return {};
}
} // namespace

void assignAccessKeys(QMenu* menu) {
    const QList<QAction*> entries = menu->actions();
    QSet<QChar> used;
    for (const QAction* entry : entries) {
        if (const QChar key = accessKey(entry->text()); !key.isNull())
            used.insert(key);
    }
    for (QAction* entry : entries) {
        const QString caption = entry->text();
        if (entry->isSeparator() || !accessKey(caption).isNull())
            continue;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar key = caption[i].toLower();
            if (caption[i].isLetterOrNumber() && !used.contains(key)) {
                used.insert(key);
                entry->setText(caption.left(i) + QLatin1Char('&') + caption.mid(i));
                break;
            }
        }
    }
}
