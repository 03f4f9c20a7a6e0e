#include "ui/main/main.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/safefile.h"
#include "store/helper.h"
#include "ui/editor/editorshow.h"
#include "ui/main/groupnames.h"
#include "ui/main/longwork.h"
#include "ui/main/notecount.h"
#include "ui/main/notelistmodel.h"
#include "ui/main/rowremoval.h"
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
#include <optional>

namespace {
// Which rows a delete or a move took, for the bookkeeping after its loop.
struct Processed {
    QList<int> notePositions;  // in Notes, before the command
    QList<int> shownPositions; // in ShownNotes

    void add(int number, int position) {
        notePositions.append(position);
        shownPositions.append(number - 1);
    }

    // Drops the processed notes whose positions in Notes are given.
    void drop(const QList<int>& positions) {
        for (int position : positions) {
            const qsizetype at = notePositions.indexOf(position);
            notePositions.removeAt(at);
            shownPositions.removeAt(at);
        }
    }
};

// Notes without the notes at the given positions, as rows that read through Notes: what an
// index is written from before Notes itself changes, without a copy of a large group's rows.
NArray notesWithout(QList<int> positions) {
    std::sort(positions.begin(), positions.end());
    QList<int> kept;
    kept.reserve(Notes.size() - positions.size());
    auto next = positions.cbegin();
    for (int position = 0; position < Notes.size(); ++position) {
        if (next != positions.cend() && *next == position)
            ++next;
        else
            kept.append(position);
    }
    return NArray::results(&Notes, std::move(kept));
}

// Takes the processed notes out of Notes, in place, and out of the rows the list shows: the
// search-result rows left point at their notes' new positions.
void takeOut(const Processed& processed) {
    if (SearchActive) {
        NArray shown = ShownNotes;
        removeRows(shown, processed.shownPositions);
        repointResults(shown, processed.notePositions);
        ShownNotes = shown;
    }
    changeNotes([&] { removeRows(Notes, processed.notePositions); });
}

// A note that a delete or a move could not finish, and why.
struct Unfinished {
    int position; // in Notes, before the command
    QString reason;
};

// One message for every note a command could not finish.
QString unfinishedText(const QString& what, const QList<Unfinished>& unfinished) {
    constexpr qsizetype kNamed = 10;
    QString text = what + QLatin1Char(' ') + noteCount(unfinished.size()) + QLatin1Char(':');
    for (qsizetype i = 0; i < std::min(kNamed, unfinished.size()); ++i)
        text += QStringLiteral("\n\"%1\": %2")
                    .arg(Notes.title(unfinished[i].position).toString(), unfinished[i].reason);
    if (unfinished.size() > kNamed)
        text += QStringLiteral("\n... and %1 more.").arg(unfinished.size() - kNamed);
    return text;
}

QList<int> positionsOf(const QList<Unfinished>& unfinished) {
    QList<int> positions;
    for (const Unfinished& note : unfinished)
        positions.append(note.position);
    return positions;
}

SelectedNotes notesAt(const QList<int>& positions) {
    SelectedNotes notes;
    for (int position : positions)
        notes.add(position);
    return notes;
}

// Reading a body and laying it out in the editor takes about half a second per 8 MB of short
// lines on a small machine, most of it in the editor, in one step that cannot be counted.
bool isLargeBody(const QString& group, const QString& id) {
    constexpr qint64 kLargeBody = 4 * 1024 * 1024;
    return QFileInfo(nativePath(noteBodyPath(group, id))).size() >= kLargeBody;
}
} // namespace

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

void TQuilloryMF::runEditor(TForm2& editor) {
    editor.exec();
    // Some window managers focus no window when the editor and its question close at once;
    // the main window, when it is on screen, takes the focus back as the user expects.
    if (isVisible() && !isMinimized())
        activateWindow();
}

void TQuilloryMF::AddNotes() {
    TForm2 editor(this);
    runEditor(editor);
}

void TQuilloryMF::ViewNote() {
    TForm2 editor(this);
    const QList<int> selected = selectedRowsTopFirst();
    if (selected.size() != 1)
        return;
    ViewMode = true;
    struct ViewModeEnds {
        ~ViewModeEnds() { ViewMode = false; }
    } viewModeEnds;
    const int row = selected.first();
    editor.edt1->setText(NoteListModel::lv1Data(row, 1));
    CurrentNumber = NoteListModel::lv1Data(row, 0).toInt();
    const QStringList note = Notes.at(NotePosition(CurrentNumber));
    editor.noteId = note[0];
    editor.noteTitle = note[1];
    LongWork opening(this, QStringLiteral("Opening note"));
    if (isLargeBody(ActiveGroupName(), note[0]))
        opening.showWaitCursor();
    editor.RichEdit1->setPlainText(LoadNoteBody(ActiveGroupName(), note[0], &editor.bodyStamp));
    opening.finish();
    runEditor(editor);
}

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

void TQuilloryMF::deleteSelectedNotes() {
    const QString group = ActiveGroupName();
    LongWork work(this, QStringLiteral("Deleting notes"));
    const int count = int(ShownNotes.size());
    Processed processed;
    for (int row : selectedRowsTopFirst()) {
        CurrentNumber = count - row;
        const int position = NotePosition(CurrentNumber);
        // An id that cannot be a file name stops the command before anything is written.
        noteBodyPath(group, Notes.id(position).toString());
        processed.add(CurrentNumber, position);
    }
    // The index lets go of the notes before their files go, so that a crash in between leaves
    // files that nothing lists, never a listed note without its body. Notes and its stamp change
    // only at the end: after a failed write the list still matches Notes and the disk.
    const NArray remaining = notesWithout(processed.notePositions);
    FileStamp written = WriteNotesIndex(group, remaining, &NotesStamp);
    QList<Unfinished> kept;
    const QList<int> unlisted = unlistedIn(remaining, processed.notePositions);
    work.stage(QStringLiteral("Deleting notes"), unlisted.size());
    for (int position : unlisted) {
        QString reason;
        if (!DeleteNoteBody(group, Notes.id(position).toString(), &reason))
            kept.append({position, reason});
        work.tick();
    }
    // A note whose body could not go stays listed, and stays selected.
    if (!kept.isEmpty()) {
        processed.drop(positionsOf(kept));
        written = WriteNotesIndex(group, notesWithout(processed.notePositions), &written);
    }
    work.finish();
    const SelectedNotes stillSelected = notesAt(positionsOf(kept));
    const QString report = unfinishedText(QStringLiteral("Could not delete"), kept);
    NotesStamp = written;
    takeOut(processed);
    lv1->selectionModel()->clear();
    showLoadedNotes(false);
    selectNotes(lv1, stillSelected);
    if (!kept.isEmpty())
        prompts().showError(this, report);
}

void TQuilloryMF::MoveToGroupClick(QAction* sender) {
    const QString target = Groups.value(sender->data().toInt());
    const auto notesStay = selectionStays(selectedNotes(lv1));
    const auto stillChosen = [&] {
        return Groups.contains(target) && target != ActiveGroupName() && notesStay();
    };
    // Another program's change to either index undoes what the move did so far; it then runs
    // again on the lists as they are now.
    onFreshLists(stillChosen, [&] { moveSelectedNotes(target); });
}

void TQuilloryMF::moveSelectedNotes(const QString& target) {
    const QString source = ActiveGroupName();
    FileStamp targetStamp;
    NArray targetNotes = ReadNotesIndex(target, &targetStamp);
    const qsizetype listedBefore = targetNotes.size();
    const QList<int> rows = selectedRowsTopFirst();
    const int count = int(ShownNotes.size());

    // Every note's new id is chosen before any file is copied (an id that cannot be a file
    // name, or a target whose last id is not a number, stops the command here) and written
    // down, so that a move cut short can be settled at the next start.
    QList<int> positions;
    QList<MovedNote> planned;
    quint64 largest = largestNoteId(targetNotes);
    for (int row : rows) {
        const int position = NotePosition(count - row);
        const QString sourceId = Notes.id(position).toString();
        noteBodyPath(source, sourceId);
        const QString id = NextNoteId(targetNotes, target, largest);
        targetNotes.append(id, Notes.title(position));
        largest = std::max(largest, id.toULongLong());
        positions.append(position);
        planned.append({sourceId, id});
    }
    MoveRecord record = WriteMoveRecord(source, target, planned);
    // What the move left when an error ends it: settled now, or else at the next start.
    const auto settleAfterError = [&record] {
        try {
            SettleMove(record);
        } catch (const Failure&) {
        }
    };

    LongWork work(this, QStringLiteral("Moving notes"));
    work.stage(QStringLiteral("Copying notes to \"%1\"").arg(target), rows.size());
    Processed processed;
    QList<Unfinished> unfinished;
    QList<int> notCopied; // rows of targetNotes
    bool copiedBytes = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CurrentNumber = count - rows[i];
        QString reason;
        const std::optional<Duplicate> copy =
            CopyNoteFile(noteBodyPath(source, planned[i].sourceId),
                         noteBodyPath(target, planned[i].targetId), false, &reason);
        if (copy) {
            processed.add(CurrentNumber, positions[i]);
            copiedBytes = copiedBytes || *copy == Duplicate::Copied;
        } else {
            unfinished.append({positions[i], reason});
            notCopied.append(int(listedBefore + i));
        }
        work.tick();
    }
    targetNotes.removeRows(notCopied);
    // The copies are listed in the target before the source lets go of the notes, and the
    // sources are deleted last: a crash at any point leaves every note listed with its body.
    try {
        const QString targetFolder = nativePath(groupFolderPath(target));
        if (copiedBytes)
            syncFileSystem(targetFolder);
        else if (!processed.notePositions.isEmpty())
            syncFolder(targetFolder);
        WriteNotesIndex(target, targetNotes, &targetStamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const NArray remaining = notesWithout(processed.notePositions);
    FileStamp written;
    try {
        written = WriteNotesIndex(source, remaining, &NotesStamp);
    } catch (...) {
        settleAfterError();
        throw;
    }
    const QList<int> moved = unlistedIn(remaining, processed.notePositions);
    work.stage(QStringLiteral("Removing the moved notes from \"%1\"").arg(source), moved.size());
    QList<Unfinished> stayed;
    for (int position : moved) {
        QString reason;
        if (!DeleteNoteBody(source, Notes.id(position).toString(), &reason))
            stayed.append({position, reason});
        work.tick();
    }
    // A note whose source could not go stays in its group, listed and selected, and its copy
    // leaves the target again: no body is left that no index lists.
    QString leftInTarget;
    if (stayed.isEmpty()) {
        RemoveMoveRecord(record);
    } else {
        processed.drop(positionsOf(stayed));
        unfinished += stayed;
        written = WriteNotesIndex(source, notesWithout(processed.notePositions), &written);
        try {
            SettleMove(record);
        } catch (const Failure& failure) {
            leftInTarget = QStringLiteral("\nTheir copies are still listed in \"%1\": %2")
                               .arg(target, failure.text());
        }
    }
    work.finish();
    const SelectedNotes notMoved = notesAt(positionsOf(unfinished));
    const QString report =
        unfinishedText(QStringLiteral("Could not move"), unfinished) + leftInTarget;
    NotesStamp = written;
    takeOut(processed);
    lv1->selectionModel()->clear();
    showLoadedNotes(false);
    selectNotes(lv1, notMoved);
    if (!unfinished.isEmpty())
        prompts().showError(this, report);
}

void TQuilloryMF::pm3Popup() {
    View1->setEnabled(selectedRowsTopFirst().size() == 1);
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
        QPointer<QWidget> focused;
        ~EnableAgain() {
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
    PasteOnShow = true;
    AddNote2Click();
}
