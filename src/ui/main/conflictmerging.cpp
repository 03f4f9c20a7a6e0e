/*
 * Ties the search for conflicting copies, and their merging, to the main window. A changed folder
 * reaches lookWhereChanged(), which has conflictSearch look in the groups concerned; what is found
 * passes through mergeFound() to conflictMerger, and mergeDone() takes the report. Texts for the
 * user gather in m_mergeNews and m_mergeFailure until tellMergeNews() runs with no dialog or menu
 * open. buildConflictMerging() makes the connections and needs storeWatcher and pnl3 to exist by
 * then.
 */
#include "ui/main/main.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "store/helper.h"
#include "store/sync/copysearch.h"
#include "store/sync/mergecopies.h"
#include "store/sync/mergethread.h"
#include "ui/main/longwork.h"
#include "ui/main/storewatcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {
constexpr int kFollowAgainMilliseconds = 500;
constexpr int kProgressMilliseconds = 250;
constexpr int kProgressAfterMilliseconds = 1000;

// Names up to ten items; the count says how many there are.
QString listed(const QStringList& items, const QString& separator = QStringLiteral(", ")) {
    constexpr qsizetype kNamed = 10;
    QString text = items.mid(0, kNamed).join(separator);
    // Twelve items give ten names, the separator and "and 2 more".
    if (items.size() > kNamed)
        text += QStringLiteral("%1and %2 more").arg(separator).arg(items.size() - kNamed);
    return text;
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString inGroup(const QString& group) {
    return group.isEmpty() ? QStringLiteral("in the notes folder")
                           : QStringLiteral("in the group \"%1\"").arg(group);
}

QString count(qsizetype n, const QString& one, const QString& many) {
    return n == 1 ? QStringLiteral("1 ") + one : QString::number(n) + QLatin1Char(' ') + many;
}

// Needs at least one version, which mergeReportText() sees to. A single one is named with its note
// and its place; of several, only the kept copies are listed.
QString versionsText(const QList<KeptVersion>& versions) {
    if (versions.size() == 1) {
        const KeptVersion& version = versions.first();
        // All three texts go in through one arg() call, so a note whose name holds "%2" is shown
        // as it is. Chained calls would take that for a place to fill.
        return QStringLiteral("The note %1 was changed on two computers at the same time. Both "
                              "versions are kept: the other one is %2 %3.")
            .arg(quoted(version.note), quoted(version.kept), inGroup(version.group));
    }
    QStringList kept;
    for (const KeptVersion& version : versions)
        kept << quoted(version.kept) + QLatin1Char(' ') + inGroup(version.group);
    return QStringLiteral("%1 were changed on two computers at the same time. Both versions of "
                          "each are kept; the other ones are %2.")
        .arg(count(versions.size(), QStringLiteral("note"), QStringLiteral("notes")), listed(kept));
}

QString groupsText(const QStringList& groups) {
    QStringList names;
    for (const QString& group : groups)
        names << quoted(group);
    if (names.size() == 1)
        return QStringLiteral("The group %1 was removed on one computer while notes in it were "
                              "changed on another, so it is listed again with those notes.")
            .arg(names.first());
    return QStringLiteral("%1 were removed on one computer while notes in them were changed on "
                          "another, so they are listed again with those notes: %2.")
        .arg(count(names.size(), QStringLiteral("group"), QStringLiteral("groups")), listed(names));
}

// Two names give "so 2 groups were joined into others", followed by the list; one name gets a
// wording of its own.
QString joinedText(const QStringList& joined) {
    return QStringLiteral("Group names that differ only in capital letters cannot be kept apart "
                          "on every computer, so %1: %2.")
        .arg(joined.size() == 1 ? QStringLiteral("one group was joined into the other")
                                : QStringLiteral("%1 were joined into others")
                                      .arg(count(joined.size(), QStringLiteral("group"),
                                                 QStringLiteral("groups"))),
             listed(joined));
}

QString unmergedText(const QList<Unmerged>& unmerged) {
    QStringList copies;
    // Each copy gets a line of its own with its file name, its place and the reason; the full path
    // is left out.
    for (const Unmerged& copy : unmerged)
        copies << QStringLiteral("%1 %2: %3")
                      .arg(quoted(QFileInfo(copy.path).fileName()), inGroup(copy.group),
                           copy.reason);
    return QStringLiteral("%1 from another computer could not be taken in, and %2:\n%3")
        .arg(count(unmerged.size(), QStringLiteral("copy"), QStringLiteral("copies")),
             unmerged.size() == 1 ? QStringLiteral("stays as it is")
                                  : QStringLiteral("they stay as they are"),
             listed(copies, QStringLiteral("\n")));
}

// A part whose list is empty is left out, and a blank line parts the others. The report's failure
// is not in this text: mergeDone() keeps it apart, to be shown as an error.
QString mergeReportText(const MergeReport& report) {
    QStringList parts;
    if (!report.versions.isEmpty())
        parts << versionsText(report.versions);
    if (!report.groups.isEmpty())
        parts << groupsText(report.groups);
    if (!report.joined.isEmpty())
        parts << joinedText(report.joined);
    if (!report.unmerged.isEmpty())
        parts << unmergedText(report.unmerged);
    return parts.join(QStringLiteral("\n\n"));
}
} // namespace

void TQuilloryMF::buildConflictMerging() {
    conflictSearch = new ConflictSearch(this);
    conflictMerger = new ConflictMerger(this);
    // Each start() counts the 500 ms afresh, so several starts in quick succession end in one
    // storeChanged().
    m_followLater = new QTimer(this);
    m_followLater->setSingleShot(true);
    m_followLater->setInterval(kFollowAgainMilliseconds);
    connect(m_followLater, &QTimer::timeout, this, &TQuilloryMF::storeChanged);
    connect(storeWatcher, &StoreWatcher::changed, this, &TQuilloryMF::lookWhereChanged);
    connect(conflictSearch, &ConflictSearch::found, this, &TQuilloryMF::mergeFound);
    connect(conflictMerger, &ConflictMerger::merged, this, &TQuilloryMF::mergeDone);

    // Right in the status line, which keeps its own text on the left.
    mergeProgress = new QLabel(pnl3);
    mergeProgress->setTextFormat(Qt::PlainText);
    mergeProgress->hide();
    auto* line = new QHBoxLayout(pnl3);
    line->setContentsMargins(0, 0, 8, 0);
    line->addStretch();
    line->addWidget(mergeProgress);
    auto* progressTimer = new QTimer(this);
    progressTimer->setInterval(kProgressMilliseconds);
    // Progress is asked for rather than signalled: the timer runs for as long as the window
    // exists, and showMergeProgress() hides the label whenever there is nothing to show.
    connect(progressTimer, &QTimer::timeout, this, &TQuilloryMF::showMergeProgress);
    progressTimer->start();
}

// Picks the groups whose folder is among the changed ones. Paths are compared as exact strings, so
// the folders must be spelled as nativePath() spells them. The search is called even when no group
// matches.
void TQuilloryMF::lookWhereChanged(const QStringList& folders) {
    QStringList groups;
    for (const QString& group : std::as_const(Groups)) {
        // The try stands inside the loop, so one group without a usable path does not keep the
        // groups after it from being checked.
        try {
            if (folders.contains(nativePath(groupFolderPath(group))))
                groups.append(group);
        } catch (const Failure&) {
            // a group that cannot have a folder has nothing to look at
        }
    }
    conflictSearch->lookWhenQuiet(groups);
}

void TQuilloryMF::mergeFound(const FoundCopies& found) {
    // A command between the writes of its notes must not meet a merge's writes halfway.
    if (LongWork::putOff(this, [this] { conflictSearch->tellLater(); }))
        return;
    conflictMerger->merge(found);
}

void TQuilloryMF::mergeDone(const MergeReport& report) {
    // Passed on before another look is asked for, so the search already has the copies that could
    // not be merged.
    conflictSearch->passOver(report.unmerged);
    // This look takes in all groups, not just those the report names.
    if (report.lookAgain || report.rootWaits)
        conflictSearch->lookWhenQuiet(Groups);
    // A later failure replaces one not yet shown, whereas the news below adds up.
    if (!report.failure.isEmpty())
        m_mergeFailure = report.failure;
    if (report.isWorthTelling())
        m_mergeNews << mergeReportText(report);
    // The window follows the store once no merge is running, not after each of several. A report
    // with rootWaits set has asked for another look above and leaves this to a later report.
    if (!conflictMerger->isMerging() && !report.rootWaits)
        storeChanged();
}

void TQuilloryMF::showMergeProgress() {
    const auto [percent, milliseconds] = conflictMerger->progress();
    // A merge of less than a second shows nothing, which spares the status line a flicker. The
    // label goes again once the time falls back below that limit.
    if (milliseconds < kProgressAfterMilliseconds) {
        mergeProgress->hide();
        return;
    }
    mergeProgress->setText(
        QStringLiteral("Taking in changes from another computer: %1%").arg(percent));
    mergeProgress->show();
}

void TQuilloryMF::tellMergeNews() {
    // Returns with both members untouched, so the news waits for a later call.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // The member is emptied before the message opens. Should this method run again while the
    // message is up, it finds nothing to show twice, and a failure that arrives meanwhile is kept.
    if (!m_mergeFailure.isEmpty())
        prompts().showError(this, std::exchange(m_mergeFailure, {}));
    if (!m_mergeNews.isEmpty())
        prompts().inform(this, QStringLiteral("Info"),
                         std::exchange(m_mergeNews, {}).join(QStringLiteral("\n\n")));
}
