/*
 * Keeps the group list, its popup menu, the active group and the status line in step, and runs the
 * commands that switch, add and remove groups. The global Groups and ActiveGroup are the shared
 * state: the menu's entries stand in the order of Groups, and ActiveGroup is a position in it.
 * Adding and removing first catch up with the store, check the typed name, and then hand their
 * check and their change to onFreshLists. When that succeeds, the menu is filled before the note
 * list, which needs the group to be settled.
 */
#include "ui/main/main.h"

#include "platform/guard.h"
#include "platform/names.h"
#include "platform/prompts.h"
#include "platform/uppercase.h"
#include "store/groupcommands.h"
#include "store/helper.h"
#include "store/undogroupremoval.h"
#include "ui/main/groupnames.h"
#include "ui/main/longwork.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <optional>

void TQuilloryMF::FillGroupMenu() {
    Groups = ReadGroupsIndex(&GroupsStamp);
    // The list just read may be shorter than the one ActiveGroup was set for; a position outside
    // it falls back to the first group.
    if (ActiveGroup < 0 || ActiveGroup >= Groups.size())
        ActiveGroup = 0;
    rebuildGroupMenu();
}

void TQuilloryMF::rebuildGroupMenu() {
    // Clearing deletes the old entries, so no QAction pointer from this menu may be kept across a
    // rebuild.
    pm1->clear();
    for (int i = 0; i < Groups.size(); ++i) {
        QAction* entry = pm1->addAction(menuCaption(Groups[i]));
        entry->setCheckable(true);
        entry->setChecked(i == ActiveGroup);
        connect(entry, &QAction::triggered, this,
                [this, entry] { guarded(this, [this, entry] { GroupMenuClick(entry); }); });
    }
    showStatusLine();
}

void TQuilloryMF::showStatusLine() {
    // Joined, not formatted: a name holding "%1" must not take the numbers' places.
    pnl3->setText(QStringLiteral("  ") + upperCaseCharwise(ActiveGroupName()) +
                  QStringLiteral(" [") + QString::number(ActiveGroup + 1) + QLatin1Char('/') +
                  QString::number(Groups.size()) + QLatin1Char(']'));
}

// The sender must be an entry of pm1 as it is now, since its place in the menu becomes the
// position in Groups.
void TQuilloryMF::GroupMenuClick(QAction* sender) {
    const QList<QAction*> entries = pm1->actions();
    for (QAction* entry : entries)
        entry->setChecked(false);
    // A click on the entry already checked toggles it off, so the mark is set here whatever it
    // was.
    sender->setChecked(true);
    ActiveGroup = int(entries.indexOf(sender));
    showStatusLine();
    // Another group's notes: nothing of them was selected.
    lv1->selectionModel()->clear();
    FillTListView(true);
}

void TQuilloryMF::AddGroup() {
    // The name is checked against the groups as they are now.
    followStoreChanges();
    const QString name = trimmedName(
        prompts().askText(this, QStringLiteral("Group+"), QStringLiteral("Enter group name.")));
    if (name.isEmpty())
        return;
    // Compares folder keys rather than spellings, and reads Groups anew at each call, so the same
    // test serves before the change and again inside onFreshLists.
    const auto taken = [&name] {
        return std::any_of(Groups.cbegin(), Groups.cend(), [&name](const QString& group) {
            return folderKey(group) == folderKey(name);
        });
    };
    if (taken()) {
        prompts().inform(this, QStringLiteral("Info"),
                         QStringLiteral("Group with same name already exists."));
        return;
    }
    if (!isPortableFolderName(name)) {
        prompts().inform(this, QStringLiteral("Info"), refusedGroupNameText(name));
        return;
    }
    if (!onFreshLists([&] { return !taken(); }, [&] { addGroup(name); }))
        return;
    FillGroupMenu();
    lv1->selectionModel()->clear();
    FillTListView(true);
}

void TQuilloryMF::RemoveGroup() {
    // The name is looked for among the groups as they are now.
    followStoreChanges();
    // Lowered like the group names it is compared with below, so "DEFAULT" is also caught by the
    // next test, which leaves the default group alone.
    const QString name = trimmedName(asciiLower(
        prompts().askText(this, QStringLiteral("Group-"), QStringLiteral("Enter group name."))));
    if (name.isEmpty() || name == QLatin1String("default"))
        return;
    // The distance from the start is the group's position, or Groups.size() when no name matches.
    const qsizetype found =
        std::find_if(Groups.cbegin(), Groups.cend(),
                     [&](const QString& group) { return asciiLower(group) == name; }) -
        Groups.cbegin();
    if (found == Groups.size())
        return;
    // A copy of the stored spelling: it stays good if Groups is read again, when a position might
    // point at another group.
    const QString removed = Groups[found];
    // Two names of one folder (from two computers, or a hand-edited root index): removing
    // either folder would take the other group's notes too. The merge joins them first.
    const auto sharesFolder = [&removed](const QString& group) {
        return group != removed && folderKey(group) == folderKey(removed);
    };
    const auto other = std::find_if(Groups.cbegin(), Groups.cend(), sharesFolder);
    if (other != Groups.cend()) {
        prompts().inform(this, QStringLiteral("Info"),
                         QStringLiteral("The group \"%1\" is not removed: its name differs from "
                                        "\"%2\" only in capital letters, and on some computers "
                                        "the two hold the same notes. Once Quillory has joined "
                                        "them into one group, remove that one.")
                             .arg(removed, *other));
        return;
    }
    if (!prompts().confirm(this, QStringLiteral("Do you really want to \n delete entered group.?")))
        return;
    std::optional<RemovedGroup> gone;
    const auto removeFolder = [&] {
        // Lives only as long as this lambda, so its dialog and wait cursor are gone before the
        // menu and the list are filled again.
        LongWork work(this, QStringLiteral("Removing group"));
        gone = removeGroup(removed, work);
    };
    // Asked again because the lists may have changed while the question was open: the group must
    // still exist and still share its folder with no other.
    const auto stillAlone = [&] {
        return Groups.contains(removed) &&
               std::none_of(Groups.cbegin(), Groups.cend(), sharesFolder);
    };
    if (!onFreshLists(stillAlone, removeFolder))
        return;
    // Recorded before the refresh, so the removal can be undone even if filling the menu or the
    // list throws.
    m_undoHistory.done(groupRemovalReversal(*gone));
    FillGroupMenu();
    lv1->selectionModel()->clear();
    FillTListView(true);
}
