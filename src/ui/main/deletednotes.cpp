/*
 * Runs the dialog over the trash: a list of deleted notes, a preview of the selected one, and
 * commands to restore or remove. reload() reads the list again and picks a row, and showSelected()
 * brings the preview and the status line in step with the selection. Restoring and removing both
 * work on a list of entries taken beforehand and then call reload(), as rows may have gone. The
 * Delete key and Empty Trash meet in remove(), which asks first; a restore that brought notes back
 * tells the owner through m_restored.
 */
#include "ui/main/deletednotes.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/prompts.h"
#include "store/emptytrash.h"
#include "store/restorenotes.h"
#include "store/state.h"
#include "store/trashedtext.h"
#include "ui/main/longwork.h"
#include "ui/main/notelistview.h"
#include "ui/main/trashlistmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The keypad's Del counts as well, since its modifier is masked out; Shift+Delete or Ctrl+Delete
// does not.
bool isPlainKey(const QKeyEvent* key, int code) {
    return key->key() == code && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QString notesText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 deleted note")
                      : QStringLiteral("%1 deleted notes").arg(count);
}

// What a restore did beyond bringing the notes back where they were.
QString restoredText(const RestoreOutcome& outcome) {
    QStringList lines{QStringLiteral("Restored %1.")
                          .arg(outcome.restored.size() == 1
                                   ? QStringLiteral("1 note")
                                   : QStringLiteral("%1 notes").arg(outcome.restored.size()))};
    // Gathered during the loop and added after it, so the sentences about groups follow those
    // about ids, whatever the order of the notes.
    QStringList madeAgain;
    for (const RestoreOutcome::Restored& note : outcome.restored) {
        if (note.groupMadeAgain)
            madeAgain.append(note.group);
        if (note.newId)
            lines.append(QStringLiteral("Its id was taken: it is note %1 of \"%2\" now.")
                             .arg(note.id, note.group));
    }
    for (const QString& group : std::as_const(madeAgain))
        lines.append(QStringLiteral("The group \"%1\" was made again.").arg(group));
    return lines.join(QLatin1Char(' '));
}
} // namespace

DeletedNotes::DeletedNotes(QWidget* parent, std::function<void()> restored)
    : QDialog(parent), m_model(new TrashListModel(this)), m_restored(std::move(restored)) {
    setWindowTitle(QStringLiteral("Deleted Notes"));
    resize(640, 480);

    // Its keys as the note list's: Home and End go to the first and last rows.
    list = new NoteListView;
    list->setModel(m_model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTabKeyNavigation(false);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    // Fixed heights and widths: sizing to the contents would read every record.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setSectionResizeMode(TrashListModel::Title, QHeaderView::Stretch);
    list->horizontalHeader()->setSectionResizeMode(TrashListModel::Group, QHeaderView::Interactive);
    list->horizontalHeader()->setSectionResizeMode(TrashListModel::Deleted,
                                                   QHeaderView::Interactive);
    list->setColumnWidth(TrashListModel::Group, 120);
    list->setColumnWidth(TrashListModel::Deleted, 170);
    // Lets eventFilter() see the Delete key before the table does.
    list->installEventFilter(this);

    preview = new QPlainTextEdit;
    preview->setReadOnly(true);
    preview->setAccessibleName(QStringLiteral("Text"));
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(list);
    splitter->addWidget(preview);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    status = new QLabel;
    restoreButton = new QPushButton(QStringLiteral("&Restore"));
    emptyButton = new QPushButton(QStringLiteral("&Empty Trash..."));
    closeButton = new QPushButton(QStringLiteral("Close"));
    // Enter anywhere restores: the one command here that removes nothing.
    restoreButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restoreButton);
    buttons->addWidget(emptyButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    // Widgets created above without a parent come to belong to the dialog through this layout and
    // the splitter.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(status);
    layout->addLayout(buttons);

    connect(restoreButton, &QPushButton::clicked, this, &DeletedNotes::restoreSelected);
    connect(emptyButton, &QPushButton::clicked, this, &DeletedNotes::emptyTrash);
    connect(closeButton, &QPushButton::clicked, this, &DeletedNotes::reject);
    reload(0);
    // The selection model exists only since setModel(). Setting another model would bring a new
    // selection model, and this connection would not follow it.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DeletedNotes::showSelected);
    showSelected();
}

void DeletedNotes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog that is shown gives the focus to its first button unless a widget of its own
    // has it by then; the list is where the keys belong.
    list->setFocus();
}

bool DeletedNotes::eventFilter(QObject* watched, QEvent* event) {
    // Only the list's own key presses are taken, so Delete pressed in the preview removes no note.
    // Returning true keeps the key from the table.
    if (watched == list && event->type() == QEvent::KeyPress &&
        isPlainKey(static_cast<QKeyEvent*>(event), Qt::Key_Delete)) {
        removeSelected();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void DeletedNotes::reload(int currentRow) {
    m_model->reload();
    const int count = m_model->rowCount();
    restoreButton->setEnabled(count > 0);
    emptyButton->setEnabled(count > 0);
    // Stays near the row the user was at: if rows 4 and 5 of six are gone, reload(4) clamps to row
    // 3. A row of -1, when nothing was current, becomes 0. The check for rows comes first because
    // clamp() needs an upper bound not below the lower one.
    if (count > 0) {
        const QModelIndex current = m_model->index(std::clamp(currentRow, 0, count - 1), 0);
        list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    // Called directly because an empty list selects nothing, and a model reset clears the
    // selection without a selectionChanged signal.
    showSelected();
}

QList<TrashEntry> DeletedNotes::selectedEntries() const {
    QList<TrashEntry> entries;
    // selectedRows() promises no order, hence the sort: rows 0, 3 and 1 go out as 3, 1, 0.
    QModelIndexList rows = list->selectionModel()->selectedRows();
    // Oldest first: the note deleted last comes back last, at the top of its list.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& row : std::as_const(rows))
        entries.append(m_model->entry(row.row()));
    return entries;
}

void DeletedNotes::showSelected() {
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // Only a single selected note is previewed. With none selected the status line counts the
    // whole trash, with several it counts the selection.
    if (rows.size() != 1) {
        preview->clear();
        status->setText(rows.isEmpty() ? notesText(m_model->rowCount())
                                       : QStringLiteral("%1 selected").arg(notesText(rows.size())));
        return;
    }
    const TrashEntry& entry = m_model->entry(rows.first().row());
    // The first case that applies wins, so a fault is shown rather than the computer the note was
    // deleted on.
    if (!entry.fault.isEmpty())
        status->setText(entry.fault);
    else if (!entry.copyOf.isEmpty())
        status->setText(QStringLiteral("Another version of this note, which a sync engine kept"));
    else if (!entry.computer.isEmpty())
        status->setText(QStringLiteral("Deleted on %1").arg(entry.computer));
    else
        status->clear();
    // A failed read puts its reason in the preview instead of opening a message, since merely
    // moving through the rows comes here.
    try {
        preview->setPlainText(trashedTextStart(entry, kPreviewBytes));
    } catch (const Failure& failure) {
        preview->setPlainText(failure.text());
    }
}

void DeletedNotes::restoreSelected() {
    const QList<TrashEntry> entries = selectedEntries();
    if (entries.isEmpty())
        return;
    // Taken before the work, because reload() changes the current row.
    const int first = list->currentIndex().row();
    guarded(this, [&] {
        LongWork work(this, QStringLiteral("Restoring notes"));
        const RestoreOutcome outcome = restoreNotes(entries, ActiveGroupName(), work);
        // Ended by hand, as the object itself lives on to the end of the lambda, past the reload
        // and any message.
        work.finish();
        // Must come before the status text is set: reload() runs showSelected(), which would write
        // over it.
        reload(first);
        // Some notes can come back while others stay, so both outcomes are looked at. The owner is
        // told only if at least one note was restored.
        if (!outcome.restored.isEmpty()) {
            m_restored();
            status->setText(restoredText(outcome));
        }
        if (!outcome.stayed.isEmpty())
            prompts().showError(this, outcome.stayed.join(QLatin1Char('\n')));
    });
}

void DeletedNotes::remove(const QList<TrashEntry>& entries, const QString& question) {
    // An empty list returns before the question is asked, so the user never sees one about 0
    // deleted notes.
    if (entries.isEmpty() || !prompts().confirm(this, question))
        return;
    const int first = list->currentIndex().row();
    LongWork work(this, QStringLiteral("Removing deleted notes"));
    const QStringList stayed = removeFromTrash(entries, work);
    work.finish();
    // Reloads whether or not everything went, so notes that stayed are listed again before the
    // message names the reasons.
    reload(first);
    if (!stayed.isEmpty())
        prompts().showError(this, stayed.join(QLatin1Char('\n')));
}

void DeletedNotes::removeSelected() {
    const QList<TrashEntry> entries = selectedEntries();
    remove(entries, QStringLiteral("Remove %1 for good?").arg(notesText(entries.size())));
}

void DeletedNotes::emptyTrash() {
    // The same list is counted in the question and handed to remove(), so what the user agrees to
    // is what is removed, whatever the selection.
    const QList<TrashEntry> entries = m_model->listedEntries();
    remove(entries, QStringLiteral("Empty the trash? Its %1 will be removed for good.")
                        .arg(notesText(entries.size())));
}
