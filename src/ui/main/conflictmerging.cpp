/*
 * Connects the search for conflict copies with the merge and the user. Changed folders are turned
 * into groups and passed to conflictSearch, which reads them once the store is quiet. What it
 * finds is merged in mergeFound, but only when no long work is running and no dialog or menu is
 * open; until then the same find is put back to be told again. After a merge that wrote an index
 * the lists follow the store, and a report that is not empty is put into words and shown.
 */
#include "ui/main/main.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "store/conflictmerge.h"
#include "store/helper.h"
#include "ui/main/conflictsearch.h"
#include "ui/main/longwork.h"

#include <QApplication>

namespace {
// Names up to ten items; the count says how many there are.
QString listed(const QStringList& items, const QString& separator = QStringLiteral(", ")) {
    constexpr qsizetype kNamed = 10;
    QString text = items.mid(0, kNamed).join(separator);
    // With 12 items the first ten are followed by ", and 2 more"; the separator is reused, so in a
    // list of lines the count gets a line of its own.
    if (items.size() > kNamed)
        text += QStringLiteral("%1and %2 more").arg(separator).arg(items.size() - kNamed);
    return text;
}

QString mergeReportText(const MergeReport& report) {
    QStringList parts;
    const qsizetype notes = report.notes.size();
    if (notes == 1)
        parts << QStringLiteral("1 note changed on another computer at the same time was added: "
                                "%1.")
                     .arg(listed(report.notes));
    else if (notes > 1)
        parts << QStringLiteral("%1 notes changed on another computer at the same time were "
                                "added: %2.")
                     .arg(notes)
                     .arg(listed(report.notes));
    QStringList groups;
    for (const QString& group : report.groups)
        groups << QStringLiteral("\"%1\"").arg(group);
    if (groups.size() == 1)
        parts << QStringLiteral("The group %1, changed on another computer, is listed again.")
                     .arg(groups.first());
    else if (groups.size() > 1)
        parts << QStringLiteral("%1 groups changed on another computer are listed again: %2.")
                     .arg(groups.size())
                     .arg(listed(groups));
    if (!report.joined.isEmpty())
        parts << QStringLiteral("Groups whose names differ only in letter case share one folder "
                                "on many computers, so they were joined: %1.")
                     .arg(listed(report.joined));
    if (!report.unmerged.isEmpty()) {
        QStringList copies;
        // One arg call fills both places, so a path that holds "%2" is not mistaken for the place
        // of the reason.
        for (const Unmerged& copy : report.unmerged)
            copies << QStringLiteral("\"%1\": %2").arg(copy.path, copy.reason);
        parts << QStringLiteral("What a sync engine left here could not all be merged, and stays "
                                "as it is:\n%1")
                     .arg(listed(copies, QStringLiteral("\n")));
    }
    return parts.join(QStringLiteral("\n\n"));
}
} // namespace

void TQuilloryMF::lookWhereChanged(const QStringList& folders) {
    QStringList groups;
    for (const QString& group : std::as_const(Groups)) {
        try {
            if (folders.contains(nativePath(groupFolderPath(group))))
                groups.append(group);
        } catch (const Failure&) {
            // a group that cannot have a folder has nothing to look at
        }
    }
    // Called even when no group matched: the notes folder itself is read on every look.
    conflictSearch->lookWhenQuiet(groups);
}

void TQuilloryMF::mergeFound(const FoundCopies& found) {
    // The lists must not change under a command or a dialog.
    if (LongWork::putOff(this, [this] { conflictSearch->tellLater(); }))
        return;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        // Comes back with the same copies after half a second, as often as needed until the dialog
        // or menu is closed.
        conflictSearch->tellLater();
        return;
    }
    guarded(this, [&] {
        const MergeReport report = mergeConflictCopies(found);
        // These copies stay on disk, so without this the next search would find and report them
        // again.
        conflictSearch->passOver(report.unmerged);
        if (report.lookAgain)
            conflictSearch->lookWhenQuiet(Groups);
        if (report.wroteIndex)
            followStoreChanges();
        if (!report.isEmpty())
            tellMerged(report);
    });
}

void TQuilloryMF::tellMerged(const MergeReport& report) {
    prompts().inform(this, QStringLiteral("Info"), mergeReportText(report));
}
