#include "ui/main/main.h"

#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/safefile.h"
#include "store/helper.h"
#include "ui/editor/editorshow.h"
#include "ui/main/groupnames.h"
#include "ui/main/longwork.h"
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

// Notes and the rows the list is to show next, once the processed notes are taken out: the
// search-result rows left, pointed at their notes' new positions, or the notes themselves.
struct Remaining {
    NArray notes;
    NArray shown;
};

Remaining withoutProcessed(const Processed& processed) {
    Remaining remaining{Notes, ShownNotes};
    removeRows(remaining.notes, processed.notePositions);
    if (!SearchActive) {
        remaining.shown = remaining.notes;
        return remaining;
    }
    removeRows(remaining.shown, processed.shownPositions);
    repointResults(remaining.shown, processed.notePositions);
    return remaining;
}

// A note that a delete or a move could not finish, and why.
struct Unfinished {
    int position; // in Notes, before the command
    QString reason;
};

// One message for every note a command could not finish.
QString unfinishedText(const QString& what, const QList<Unfinished>& unfinished) {
    constexpr qsizetype kNamed = 10;
    QString text = QStringLiteral("%1 %2 note(s):").arg(what).arg(unfinished.size());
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
    editor.RichEdit1->setPlainText(LoadNoteBody(ActiveGroupName(), note[0]));
    opening.finish();
    runEditor(editor);
}

void TQuilloryMF::DeleteNote() {
    const QList<int> rows = selectedRowsTopFirst();
    if (rows.isEmpty() || reloadedAfterOutsideChange())
        return;
    if (!prompts().confirm(this,
                           QStringLiteral("Do you Really want to \n delete selected note(s)?")))
        return;
    const QString group = ActiveGroupName();
    const int count = int(ShownNotes.size());
    LongWork work(this, QStringLiteral("Deleting notes"));
    Processed processed;
    for (int row : rows) {
        CurrentNumber = count - row;
        const int position = NotePosition(CurrentNumber);
        // An id that cannot be a file name stops the command before anything is written.
        noteBodyPath(group, Notes.id(position).toString());
        processed.add(CurrentNumber, position);
    }
    Remaining remaining = withoutProcessed(processed);
    // The index lets go of the notes before their files go, so that a crash in between leaves
    // files that nothing lists, never a listed note without its body. Notes changes only once
    // the index has: after a failed write the list still matches Notes and the disk.
    NotesStamp = WriteNotesIndex(group, remaining.notes, &NotesStamp);
    QList<Unfinished> kept;
    const QList<int> unlisted = unlistedIn(remaining.notes, processed.notePositions);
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
        remaining = withoutProcessed(processed);
        NotesStamp = WriteNotesIndex(group, remaining.notes, &NotesStamp);
    }
    work.finish();
    const SelectedNotes stillSelected = notesAt(positionsOf(kept));
    const QString report = unfinishedText(QStringLiteral("Could not delete"), kept);
    Notes = remaining.notes;
    ShownNotes = remaining.shown;
    lv1->selectionModel()->clear();
    FillTListView(false);
    selectNotes(lv1, stillSelected);
    if (!kept.isEmpty())
        prompts().showError(this, report);
}

void TQuilloryMF::MoveToGroupClick(QAction* sender) {
    if (reloadedAfterOutsideChange())
        return;
    const QString source = ActiveGroupName();
    const QString target = Groups.value(sender->data().toInt());
    FileStamp targetStamp;
    NArray targetNotes = ReadNotesIndex(target, &targetStamp);
    const QList<int> rows = selectedRowsTopFirst();
    const int count = int(ShownNotes.size());

    // Every source path is formed first: an id that cannot be a file name stops the command
    // before any file has been copied.
    QStringList sourcePaths;
    for (int row : rows)
        sourcePaths.append(noteBodyPath(source, Notes.id(NotePosition(count - row)).toString()));

    LongWork work(this, QStringLiteral("Moving notes"));
    work.stage(QStringLiteral("Copying notes to \"%1\"").arg(target), rows.size());
    Processed processed;
    QList<Unfinished> unfinished;
    QStringList copies;
    quint64 largest = largestNoteId(targetNotes);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        CurrentNumber = count - rows[i];
        const int position = NotePosition(CurrentNumber);
        const QString id = NextNoteId(targetNotes, target, largest);
        QString reason;
        if (CopyNoteFile(sourcePaths[i], noteBodyPath(target, id), false, &reason)) {
            targetNotes.append(id, Notes.title(position));
            largest = id.toULongLong();
            processed.add(CurrentNumber, position);
            copies.append(nativePath(noteBodyPath(target, id)));
        } else {
            unfinished.append({position, reason});
        }
        work.tick();
    }
    const Remaining remaining = withoutProcessed(processed);
    // The copies are listed in the target before the source lets go of the notes, and the
    // sources are deleted last: a crash at any point leaves every note listed with its body.
    try {
        if (!copies.isEmpty())
            syncFileSystem(nativePath(groupFolderPath(target)));
        WriteNotesIndex(target, targetNotes, &targetStamp);
    } catch (...) {
        // Copies that no index lists go again; a write that failed only after it replaced the
        // file (its folder's sync) lists them.
        if (fileStamp(nativePath(groupIndexPath(target))) == targetStamp) {
            for (const QString& copy : std::as_const(copies))
                QFile::remove(copy);
        }
        throw;
    }
    NotesStamp = WriteNotesIndex(source, remaining.notes, &NotesStamp);
    const QList<int> moved = unlistedIn(remaining.notes, processed.notePositions);
    work.stage(QStringLiteral("Removing the moved notes from \"%1\"").arg(source), moved.size());
    for (int position : moved) {
        QString reason;
        if (!DeleteNoteBody(source, Notes.id(position).toString(), &reason))
            unfinished.append({position, QStringLiteral("moved, but %1").arg(reason)});
        work.tick();
    }
    work.finish();
    const SelectedNotes notMoved = notesAt(positionsOf(unfinished));
    const QString report = unfinishedText(QStringLiteral("Could not move"), unfinished);
    Notes = remaining.notes;
    ShownNotes = remaining.shown;
    lv1->selectionModel()->clear();
    FillTListView(false);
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
