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
// Notes and the rows the list is to show next, once some notes are taken out: the search-result
// rows left, pointed at their notes' new positions, or the notes themselves.
struct Remaining {
    NArray notes;
    NArray shown;
};

// What is left when the notes at the given positions of Notes are taken out.
Remaining without(const QList<int>& positions) {
    Remaining remaining{Notes, ShownNotes};
    removeRows(remaining.notes, positions);
    if (!SearchActive) {
        remaining.shown = remaining.notes;
        return remaining;
    }
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    QList<int> shownRows;
    for (qsizetype row = 0; row < ShownNotes.size(); ++row) {
        if (std::binary_search(sorted.cbegin(), sorted.cend(), ShownNotes.position(row)))
            shownRows.append(int(row));
    }
    removeRows(remaining.shown, shownRows);
    repointResults(remaining.shown, positions);
    return remaining;
}

// A note that a delete or a move could not finish, and why.
struct Unfinished {
    QString id;
    QString title;
    QString reason;
};

Unfinished unfinishedAt(int position, const QString& reason) {
    return {Notes.id(position).toString(), Notes.title(position).toString(), reason};
}

// One message for every note a command could not finish.
QString unfinishedText(const QString& what, const QList<Unfinished>& unfinished) {
    constexpr qsizetype kNamed = 10;
    QString text = QStringLiteral("%1 %2 note(s):").arg(what).arg(unfinished.size());
    for (qsizetype i = 0; i < std::min(kNamed, unfinished.size()); ++i)
        text += QStringLiteral("\n\"%1\": %2").arg(unfinished[i].title, unfinished[i].reason);
    if (unfinished.size() > kNamed)
        text += QStringLiteral("\n... and %1 more.").arg(unfinished.size() - kNamed);
    return text;
}

SelectedNotes notesAt(const QList<int>& positions) {
    SelectedNotes notes;
    for (int position : positions)
        notes.add(position);
    return notes;
}

// Lists what a delete or a move left, with the notes it could not finish selected, and names
// those in one message.
void showWhatIsLeft(TQuilloryMF& window, const Remaining& remaining,
                    const QList<Unfinished>& unfinished, const QString& what) {
    SelectedNotes stillSelected;
    for (const Unfinished& note : unfinished)
        stillSelected.add(note.id, note.title);
    Notes = remaining.notes;
    ShownNotes = remaining.shown;
    window.lv1->selectionModel()->clear();
    window.FillTListView(false);
    selectNotes(window.lv1, stillSelected);
    if (!unfinished.isEmpty())
        prompts().showError(&window, unfinishedText(what, unfinished));
}

void removeFiles(const QStringList& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}

// Copies the bodies of the notes at the positions of Notes into the target group and lists
// them at the end of its index, in that order. Gives the notes copied; the others go to
// failed. Throws FileChanged, with every copy gone again, when another program changed the
// target's index meanwhile.
SelectedNotes copyToGroup(const QList<int>& positions, const QString& target, LongWork& work,
                          QList<Unfinished>& failed) {
    const QString source = ActiveGroupName();
    FileStamp targetStamp;
    NArray targetNotes = ReadNotesIndex(target, &targetStamp);

    // Every source path is formed first: an id that cannot be a file name stops the command
    // before any file has been copied.
    QStringList sourcePaths;
    for (int position : positions)
        sourcePaths.append(noteBodyPath(source, Notes.id(position).toString()));

    work.stage(QStringLiteral("Copying notes to \"%1\"").arg(target), positions.size());
    QList<int> copied;
    failed.clear();
    QStringList copies;
    quint64 largest = largestNoteId(targetNotes);
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const int position = positions[i];
        const QString id = NextNoteId(targetNotes, target, largest);
        QString reason;
        if (CopyNoteFile(sourcePaths[i], noteBodyPath(target, id), false, &reason)) {
            targetNotes.append(id, Notes.title(position));
            largest = id.toULongLong();
            copied.append(position);
            copies.append(nativePath(noteBodyPath(target, id)));
        } else {
            failed.append(unfinishedAt(position, reason));
        }
        work.tick();
    }
    try {
        if (!copies.isEmpty())
            syncFileSystem(nativePath(groupFolderPath(target)));
        WriteNotesIndex(target, targetNotes, &targetStamp);
    } catch (const FileChanged&) {
        removeFiles(copies);
        throw;
    } catch (...) {
        // Copies that no index lists go again; a write that failed only after it replaced the
        // file (its folder's sync) lists them.
        if (fileStamp(nativePath(groupIndexPath(target))) == targetStamp)
            removeFiles(copies);
        throw;
    }
    return notesAt(copied);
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

QList<int> TQuilloryMF::selectedPositions() {
    QList<int> positions;
    const int count = int(ShownNotes.size());
    for (int row : selectedRowsTopFirst()) {
        CurrentNumber = count - row;
        positions.append(NotePosition(CurrentNumber));
    }
    return positions;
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
    QList<int> processed = selectedPositions();
    // An id that cannot be a file name stops the command before anything is written.
    for (int position : std::as_const(processed))
        noteBodyPath(group, Notes.id(position).toString());
    Remaining remaining = without(processed);
    // The index lets go of the notes before their files go, so that a crash in between leaves
    // files that nothing lists, never a listed note without its body. Notes changes only once
    // the index has: after a failed write the list still matches Notes and the disk.
    NotesStamp = WriteNotesIndex(group, remaining.notes, &NotesStamp);
    QList<Unfinished> kept;
    const QList<int> unlisted = unlistedIn(remaining.notes, processed);
    work.stage(QStringLiteral("Deleting notes"), unlisted.size());
    for (int position : unlisted) {
        QString reason;
        if (!DeleteNoteBody(group, Notes.id(position).toString(), &reason)) {
            kept.append(unfinishedAt(position, reason));
            processed.removeOne(position);
        }
        work.tick();
    }
    // A note whose body could not go stays listed, and stays selected.
    if (!kept.isEmpty()) {
        remaining = without(processed);
        NotesStamp = WriteNotesIndex(group, remaining.notes, &NotesStamp);
    }
    work.finish();
    showWhatIsLeft(*this, remaining, kept, QStringLiteral("Could not delete"));
}

void TQuilloryMF::MoveToGroupClick(QAction* sender) {
    const QString target = Groups.value(sender->data().toInt());
    const auto notesStay = selectionStays(selectedNotes(lv1));
    const auto stillChosen = [&] {
        return Groups.contains(target) && target != ActiveGroupName() && notesStay();
    };
    LongWork work(this, QStringLiteral("Moving notes"));
    QList<Unfinished> unfinished;
    SelectedNotes moved;
    if (!onFreshLists(stillChosen,
                      [&] { moved = copyToGroup(selectedPositions(), target, work, unfinished); }))
        return;
    // The copies are listed in the target. The source lets go of them as its index is now,
    // whatever another program changed in it meanwhile, and their bodies are deleted last: a
    // crash at any point leaves every note listed with its body.
    const QString source = ActiveGroupName();
    QList<int> processed;
    Remaining remaining;
    if (!onFreshLists([&] { return ActiveGroupName() == source; },
                      [&] {
                          processed = moved.positions();
                          remaining = without(processed);
                          NotesStamp = WriteNotesIndex(source, remaining.notes, &NotesStamp);
                      }))
        return;
    const QList<int> sources = unlistedIn(remaining.notes, processed);
    work.stage(QStringLiteral("Removing the moved notes from \"%1\"").arg(source), sources.size());
    for (int position : sources) {
        QString reason;
        if (!DeleteNoteBody(source, Notes.id(position).toString(), &reason))
            unfinished.append(unfinishedAt(position, QStringLiteral("moved, but %1").arg(reason)));
        work.tick();
    }
    work.finish();
    showWhatIsLeft(*this, remaining, unfinished, QStringLiteral("Could not move"));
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
