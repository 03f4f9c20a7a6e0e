/*
 * Carries out the note list's commands: adding, viewing, deleting and moving notes. Keys and group
 * entries go through runCommand, which reloads changed lists when a command throws FileChanged.
 * Deleting and moving first capture the selected notes as a condition; onFreshLists then runs the
 * work while that condition holds, and again after an index change. The work hands display numbers
 * to the store, records an undo for the notes taken and rebuilds the list with the unfinished
 * notes selected.
 */
#include "ui/main/main.h"

#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "store/deletenotes.h"
#include "store/helper.h"
#include "store/movenotes.h"
#include "store/undodelete.h"
#include "store/undomove.h"
#include "ui/editor/editorshow.h"
#include "ui/main/groupnames.h"
#include "ui/main/longwork.h"
#include "ui/main/notecount.h"
#include "ui/main/notelistmodel.h"
#include "ui/main/selectednotes.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

#include <algorithm>

namespace {
// One message for every note a command could not finish.
QString unfinishedText(const QString& what, const QList<RemovalOutcome::Left>& unfinished) {
    // Keeps the message short: 12 unfinished notes give ten named lines and "... and 2 more."
    constexpr qsizetype kNamed = 10;
    QString text = what + QLatin1Char(' ') + noteCount(unfinished.size()) + QLatin1Char(':');
    for (qsizetype i = 0; i < std::min(kNamed, unfinished.size()); ++i)
        text += QStringLiteral("\n\"%1\": %2").arg(unfinished[i].title, unfinished[i].reason);
    if (unfinished.size() > kNamed)
        text += QStringLiteral("\n... and %1 more.").arg(unfinished.size() - kNamed);
    return text;
}

// The positions must fit Notes as it is at the call, because add looks each note up there.
SelectedNotes notesAt(const QList<RemovalOutcome::Left>& notes) {
    SelectedNotes selected;
    for (const RemovalOutcome::Left& note : notes)
        selected.add(note.position);
    return selected;
}

// Reading a body and laying it out in the editor takes about half a second per 8 MB of short
// lines on a small machine, most of it in the editor, in one step that cannot be counted.
bool isLargeBody(const QString& group, const QString& id) {
    // At the rate above, 4 MB take about a quarter of a second. A missing body file has size 0 and
    // so does not count as large.
    constexpr qint64 kLargeBody = qint64(4) * 1024 * 1024;
    return QFileInfo(nativePath(noteBodyPath(group, id))).size() >= kLargeBody;
}
} // namespace

// Ranges come in no promised order, and a row split over several ranges would be listed twice,
// hence the sort and unique. Ranges 5-6 and 2-2 give 2, 5, 6.
QList<int> TQuilloryMF::selectedRowsTopFirst() const {
    QList<int> rows;
    const QItemSelection selection = lv1->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The callbacks hold this window's pointer, so the host must not outlive it. A save does not
// depend on the selection, so its condition is always true and a reload alone never stops it.
EditorHost TQuilloryMF::editorHost() {
    return {[this](const std::function<void()>& save) { onFreshLists([] { return true; }, save); },
            [this](bool IgnoreSearchActive) { FillTListView(IgnoreSearchActive); },
            [this](Reversal undo) { m_undoHistory.done(std::move(undo)); }};
}

// Returns only after the editor has closed, so callers can keep it on their stack and undo their
// own state afterwards.
void TQuilloryMF::runEditor(TForm2& editor) {
    editor.exec();
    // Some window managers focus no window when the editor and its question close at once;
    // the main window, when it is on screen, takes the focus back as the user expects.
    if (isVisible() && !isMinimized())
        activateWindow();
}

void TQuilloryMF::AddNotes() {
    TForm2 editor(this, editorHost());
    runEditor(editor);
}

void TQuilloryMF::ViewNote() {
    TForm2 editor(this, editorHost());
    const QList<int> selected = selectedRowsTopFirst();
    if (selected.size() != 1)
        return;
    ViewMode = true;
    // Clears ViewMode on every way out, also when loading the body throws.
    struct ViewModeEnds {
        ~ViewModeEnds() { ViewMode = false; }
    } viewModeEnds;
    const int row = selected.first();
    editor.edt1->setText(NoteListModel::lv1Data(row, 1));
    // The number counts within the rows shown, which a search may have narrowed; NotePosition
    // turns it into an index into Notes.
    CurrentNumber = NoteListModel::lv1Data(row, 0).toInt();
    const QStringList note = Notes.at(NotePosition(CurrentNumber));
    editor.note.id = note[0];
    editor.note.title = note[1];
    LongWork opening(this, QStringLiteral("Opening note"));
    if (isLargeBody(ActiveGroupName(), note[0]))
        opening.showWaitCursor();
    editor.RichEdit1->setPlainText(
        LoadNoteBody(ActiveGroupName(), note[0], &editor.note.bodyStamp));
    // Ended by hand, because its scope would otherwise last until the editor closes.
    opening.finish();
    runEditor(editor);
}

// The lists are refreshed before the question, so that it is asked about notes still listed, and
// checked again after the answer, since an index may change while the question is open.
void TQuilloryMF::DeleteNote() {
    if (!lv1->selectionModel()->hasSelection())
        return;
    const auto stillChosen = selectionStays(selectedNotes(lv1));
    if (!stillChosenAfterReload(stillChosen))
        return;
    if (!prompts().confirm(this,
                           QStringLiteral("Do you Really want to \n delete selected note(s)?")))
        return;
    onFreshLists(stillChosen, [this] { deleteSelectedNotes(); });
}

// May run several times for one command, so the group and the numbers are read afresh on each run.
void TQuilloryMF::deleteSelectedNotes() {
    const QString group = ActiveGroupName();
    LongWork work(this, QStringLiteral("Deleting notes"));
    const RemovalOutcome outcome = deleteNotes(group, selectedNumbersTopFirst(), work);
    work.finish();
    // Only notes really removed enter the undo history; a run that removed none adds no step.
    if (!outcome.taken.isEmpty())
        m_undoHistory.done(deleteReversal(group, outcome.taken));
    showRemovalOutcome(outcome.left,
                       unfinishedText(QStringLiteral("Could not delete"), outcome.left));
}

void TQuilloryMF::MoveToGroupClick(QAction* sender) {
    // The entry holds an index into Groups. The name is taken before any reload, which may put
    // another group at that index.
    const QString target = Groups.value(sender->data().toInt());
    const auto notesStay = selectionStays(selectedNotes(lv1));
    // A reload can drop the target, or make it the active group when the former one is gone;
    // either stops the move. Capturing by reference works because onFreshLists calls both lambdas
    // before it returns.
    const auto stillChosen = [&] {
        return Groups.contains(target) && target != ActiveGroupName() && notesStay();
    };
    // Another program's change to either index undoes what the move did so far; it then runs
    // again on the lists as they are now.
    onFreshLists(stillChosen, [&] { moveSelectedNotes(target); });
}

void TQuilloryMF::moveSelectedNotes(const QString& target) {
    const QString source = ActiveGroupName();
    LongWork work(this, QStringLiteral("Moving notes"));
    const MoveOutcome outcome = moveNotes(source, target, selectedNumbersTopFirst(), work);
    work.finish();
    if (!outcome.notes.taken.isEmpty())
        m_undoHistory.done(moveReversal(source, target, outcome.notes.taken));
    QString report = unfinishedText(QStringLiteral("Could not move"), outcome.notes.left);
    if (outcome.copiesStillListed)
        report += QStringLiteral("\nTheir copies are still listed in \"%1\": %2")
                      .arg(target, *outcome.copiesStillListed);
    showRemovalOutcome(outcome.notes.left, report);
}

// Display numbers count up from the bottom row: with 5 notes shown, rows 0 and 2 give 5 and 3.
QList<int> TQuilloryMF::selectedNumbersTopFirst() const {
    const int count = int(ShownNotes.size());
    QList<int> numbers;
    for (int row : selectedRowsTopFirst())
        numbers.append(count - row);
    return numbers;
}

void TQuilloryMF::showRemovalOutcome(const QList<RemovalOutcome::Left>& left,
                                     const QString& report) {
    // The old selection goes first, as its rows may now show other notes. The error comes last, so
    // that the list is already up to date behind it.
    lv1->selectionModel()->clear();
    showLoadedNotes(false);
    // A note the command could not finish stays listed, and stays selected.
    selectNotes(lv1, notesAt(left));
    if (!left.isEmpty())
        prompts().showError(this, report);
}

void TQuilloryMF::pm3Popup() {
    View1->setEnabled(selectedRowsTopFirst().size() == 1);
    // Clearing also deletes the old entries, which the submenu owns, so they do not pile up with
    // each popup.
    MovetoGroup1->clear();
    const QString active = ActiveGroupName();
    QList<QAction*> entries;
    for (int k = 0; k < Groups.size(); ++k) {
        auto* entry = new QAction(menuCaption(Groups[k]), MovetoGroup1);
        entry->setData(k);
        entry->setEnabled(Groups[k] != active);
        connect(entry, &QAction::triggered, this,
                [this, entry] { runCommand([this, entry] { MoveToGroupClick(entry); }); });
        entries.append(entry);
    }
    MovetoGroup1->addActions(entries);
}

// Returns whether the key was handled. Enter opens a note with any modifier, while O and A need
// Ctrl.
bool TQuilloryMF::lv1KeyDown(int key, Qt::KeyboardModifiers shift) {
    const bool ctrl = shift.testFlag(Qt::ControlModifier);
    if (key == Qt::Key_Delete)
        runCommand([this] { DeleteNote(); });
    else if (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_O && ctrl))
        runCommand([this] { ViewNote(); });
    else if (key == Qt::Key_A && ctrl)
        lv1->selectAll();
    else
        return false;
    return true;
}

void TQuilloryMF::lv1MouseDown(Qt::MouseButton button) {
    if (button != Qt::RightButton || !lv1->selectionModel()->hasSelection())
        return;
    // The menu opens only if its entries could be built.
    if (guarded(this, [this] { pm3Popup(); }))
        pm3->popup(QCursor::pos());
}

void TQuilloryMF::AddNote2Click() {
    if (EditorOpen)
        return;
    // Disabling the window takes the focus from its control; it goes back there afterwards,
    // rather than to the first control that takes it.
    struct EnableAgain {
        QWidget* window;
        // Becomes null if the control is destroyed while the editor is open.
        QPointer<QWidget> focused;
        ~EnableAgain() {
            // Enabled first, since a disabled control cannot take the focus.
            window->setEnabled(true);
            if (focused)
                focused->setFocus();
        }
    } enableAgain{this, focusWidget()};
    setEnabled(false);
    AddNotes();
}

void TQuilloryMF::AddfromClipboardd1Click() {
    if (EditorOpen)
        return;
    // Set only past the check, so a click refused because an editor is open leaves the flag alone.
    PasteOnShow = true;
    AddNote2Click();
}
