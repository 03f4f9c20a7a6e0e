#include "ui/main/main.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "store/helper.h"
#include "store/sync/copysearch.h"
#include "ui/main/longwork.h"
#include "ui/main/selectednotes.h"
#include "ui/main/storewatcher.h"
#include "ui/main/textsearchmode.h"

#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

TQuilloryMF::StoreChange TQuilloryMF::followStoreChanges() {
    // Beside a copy of the root index, the root index is the other computer's version alone:
    // the groups stay as they are shown until the merge has joined the two.
    if (GroupsIndexChanged() && !conflictSearch->holdsRootCopy()) {
        const QString active = ActiveGroupName();
        Groups = ReadGroupsIndex(&GroupsStamp);
        const qsizetype same = Groups.indexOf(active);
        ActiveGroup = same >= 0 ? int(same) : 0;
        rebuildGroupMenu();
        if (same >= 0) {
            reloadNotesKeepingView();
        } else {
            lv1->selectionModel()->clear();
            FillTListView(true);
        }
        return StoreChange::Groups;
    }
    if (!NotesIndexChanged(ActiveGroupName()))
        return StoreChange::None;
    reloadNotesKeepingView();
    return StoreChange::Notes;
}

void TQuilloryMF::reloadNotesKeepingView() {
    const SelectedNotes marked = selectedNotes(lv1);
    // The search results still point into the notes as they were until the search runs again.
    lv1->selectionModel()->clear();
    FillTListView(false);
    // Whatever the box holds is searched again, also a text that matched nothing before:
    // SearchActive stays false after such a search, yet the list must not show every note.
    if (!btn12->text().isEmpty())
        btn12Change();
    selectNotes(lv1, marked);
    // A text search started afresh lists its rows as it finds them: the marked notes are
    // selected once they come.
    btn12TextMode->selectWhenFound(marked);
}

void TQuilloryMF::runCommand(const std::function<void()>& body) {
    // A command that comes while another works through its notes (the tray menu, a screen
    // reader) runs once that one is done.
    if (LongWork::putOff(this, [this, body] { runCommand(body); }))
        return;
    guarded(this, [&] {
        try {
            body();
        } catch (const FileChanged& changed) {
            const StoreChange change = followStoreChanges();
            if (change == StoreChange::None)
                prompts().inform(this, QStringLiteral("Info"),
                                 changed.text() +
                                     QStringLiteral(" Nothing else was done; please try again."));
            else
                tellReloaded(change);
        }
    });
}

bool TQuilloryMF::stillChosenAfterReload(const std::function<bool()>& stillChosen) {
    const StoreChange change = followStoreChanges();
    if (change == StoreChange::None || stillChosen())
        return true;
    tellReloaded(change);
    return false;
}

bool TQuilloryMF::onFreshLists(const std::function<bool()>& stillChosen,
                               const std::function<void()>& work) {
    // How many times the work runs again on fresh lists while another program keeps changing
    // an index under it, before the command gives up and says so.
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
        if (!stillChosenAfterReload(stillChosen))
            return false;
        try {
            work();
            return true;
        } catch (const FileChanged&) {
            if (attempt == kAttempts)
                throw;
        }
    }
}

std::function<bool()> TQuilloryMF::selectionStays(const SelectedNotes& chosen) const {
    return [this, chosen] { return selectedNotes(lv1).sameNotes(chosen); };
}

void TQuilloryMF::tellReloaded(StoreChange change) {
    const QString what = change == StoreChange::Groups
                             ? QStringLiteral("The list of groups")
                             : QStringLiteral("The group \"%1\"").arg(ActiveGroupName());
    prompts().inform(this, QStringLiteral("Info"),
                     what + QStringLiteral(" was changed outside Quillory and has been reloaded. "
                                           "Nothing else was done; please try again."));
}

void TQuilloryMF::storeChanged() {
    if (LongWork::putOff(this, [this] { storeChanged(); }))
        return;
    // A command or a dialog is running: the lists must not change under it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_followLater->start();
        return;
    }
    guarded(this, [this] { followStoreChanges(); });
    tellMergeNews();
}

void TQuilloryMF::watchStore() {
    const QString rootIndex = nativePath(rootIndexPath());
    // The folders too: a sync engine renames new versions over the indexes, and leaves
    // conflict copies beside them, in every group.
    QStringList folders{QFileInfo(rootIndex).absolutePath()};
    for (const QString& group : std::as_const(Groups)) {
        try {
            folders.append(nativePath(groupFolderPath(group)));
        } catch (const Failure&) {
            // a group that cannot have a folder is not watched
        }
    }
    storeWatcher->watch({rootIndex, nativePath(groupIndexPath(ActiveGroupName()))}, folders);
}
