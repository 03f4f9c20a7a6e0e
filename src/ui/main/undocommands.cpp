#include "ui/main/main.h"

#include "platform/prompts.h"
#include "store/state.h"
#include "ui/main/accesskeys.h"
#include "ui/main/longwork.h"
#include "ui/main/selectednotes.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTableView>

namespace {
// An entry's caption: "Undo Delete", or "Undo" alone when there is nothing to undo.
QString stepCaption(const QString& verb, const QString& what) {
    return what.isEmpty() ? verb : verb + QLatin1Char(' ') + what;
}
} // namespace

void TQuilloryMF::Undo1Click() {
    // The box keeps its own keys (see eventFilter); the menu's entries, too, mean its typing
    // while it has the focus.
    if (btn12->hasFocus())
        btn12->undo();
    else
        runUndoStep(false);
}

void TQuilloryMF::Redo1Click() {
    if (btn12->hasFocus())
        btn12->redo();
    else
        runUndoStep(true);
}

void TQuilloryMF::runUndoStep(bool redo) {
    if (!(redo ? m_undoHistory.canRedo() : m_undoHistory.canUndo()))
        return;
    LongWork work(this, redo ? QStringLiteral("Redo") : QStringLiteral("Undo"));
    const ReversalOutcome outcome = redo ? m_undoHistory.redo(work) : m_undoHistory.undo(work);
    work.finish();
    showReversalOutcome(outcome);
}

void TQuilloryMF::showReversalOutcome(const ReversalOutcome& outcome) {
    // The step wrote the indexes as the disk held them, not as the lists did: they are read
    // again, and the notes' group shows, as the Groups drop-down would show it.
    followStoreChanges();
    // A step that listed a group again, or removed one, read the root index itself: the
    // drop-down follows it.
    rebuildGroupMenu();
    const qsizetype group = Groups.indexOf(outcome.group);
    if (group >= 0 && group != ActiveGroup)
        GroupMenuClick(pm1->actions().at(int(group)));
    const QSet<QString> ids(outcome.ids.cbegin(), outcome.ids.cend());
    SelectedNotes back;
    for (int position = 0; position < Notes.size(); ++position) {
        if (ids.contains(Notes.id(position).toString()))
            back.add(position);
    }
    if (!ids.isEmpty()) {
        lv1->selectionModel()->clear();
        selectNotes(lv1, back);
    }
    if (!outcome.told.isEmpty())
        prompts().inform(this, QStringLiteral("Info"), outcome.told.join(QLatin1Char('\n')));
}

void TQuilloryMF::showUndoSteps() {
    Undo1->setText(stepCaption(QStringLiteral("Undo"), m_undoHistory.undoWhat()));
    Undo1->setEnabled(m_undoHistory.canUndo());
    Redo1->setText(stepCaption(QStringLiteral("Redo"), m_undoHistory.redoWhat()));
    Redo1->setEnabled(m_undoHistory.canRedo());
    assignAccessKeys(Edit1);
}
