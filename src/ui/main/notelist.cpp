#include "ui/main/main.h"

#include "platform/uppercase.h"
#include "store/helper.h"
#include "store/titlesearch.h"
#include "ui/main/imagelist.h"
#include "ui/main/notelistmodel.h"
#include "ui/main/selectednotes.h"
#include "ui/main/textsearchmode.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

void TQuilloryMF::FillTListView(bool IgnoreSearchActive) {
    const SelectedNotes marked = selectedNotes(lv1);
    const bool textSearchRuns = btn12TextMode->isRunning();
    // A text search finds positions in the notes it started with.
    btn12TextMode->stop();
    // The rows no longer show what the selection marked: nothing may read it until it is
    // marked again.
    lv1->selectionModel()->clear();
    // The rows held so far go before the index is read, so that a large group is never held
    // twice. Search results read through Notes: should the read fail, the list is empty.
    Notes = NArray();
    if (!SearchActive)
        ShownNotes = Notes;
    try {
        Notes = ReadNotesIndex(ActiveGroupName(), &NotesStamp);
    } catch (...) {
        ShownNotes = Notes;
        setListCount();
        throw;
    }
    showLoadedNotes(IgnoreSearchActive);
    selectNotes(lv1, marked);
    // Its rows found so far stay, as a finished search's do, until it has looked through the
    // reloaded notes afresh.
    if (textSearchRuns && !btn12->text().isEmpty())
        btn12Change();
}

void TQuilloryMF::showLoadedNotes(bool IgnoreSearchActive) {
    watchStore();
    btn12TextMode->prepare();
    if (!SearchActive)
        ShownNotes = Notes;
    if (IgnoreSearchActive) {
        btn12->setText(QString());
        ShownNotes = Notes;
    }
    setListCount();
}

void TQuilloryMF::setListCount() {
    lv1Model->setCount(int(ShownNotes.size()));
    HandleComponentsWidth();
}

void TQuilloryMF::btn12Change() {
    const SelectedNotes marked = selectedNotes(lv1);
    const QString text = btn12->text();
    if (text.isEmpty()) {
        btn12TextMode->stop();
        btn12TextMode->clearStatus();
        setSearchButtonImage(7);
        ShownNotes = Notes;
        SearchActive = false;
    } else if (btn12TextMode->isOn()) {
        setSearchButtonImage(8);
        btn12TextMode->start(text, marked);
    } else {
        setSearchButtonImage(8);
        const QString wanted = upperCaseCharwise(text);
        QList<int> found = titlesContaining(Notes, UpperCasedNeedle(wanted));
        ShownNotes = NArray();
        if (!found.isEmpty()) {
            ShownNotes = NArray::results(&Notes, std::move(found));
            SearchActive = true;
        }
    }
    setListCount();
    selectNotes(lv1, marked);
}

void TQuilloryMF::btn12RightButtonClick() {
    // The button leaves the text search as well, as Esc does.
    btn12TextMode->setOn(false);
    btn12->setText(QString());
    setSearchButtonImage(7);
}

void TQuilloryMF::buildTextSearchKey() {
    btn12TextMode = new TextSearchMode(btn12, lv1, searchStatus, [this] { setListCount(); });
    // The key works wherever the focus is in the window, also while the menu bar is hidden.
    addAction(btn12TextMode->entry());
    connect(btn12TextMode->entry(), &QAction::triggered, this,
            command(&TQuilloryMF::switchSearchMode));
    connect(btn12TextMode->image(), &QAction::triggered, this,
            command(&TQuilloryMF::switchSearchMode));
}

void TQuilloryMF::switchSearchMode() {
    btn12TextMode->setOn(!btn12TextMode->isOn());
    showSearchButtonWords();
    btn12->setFocus(Qt::ShortcutFocusReason);
    if (!btn12->text().isEmpty())
        btn12Change();
}

void TQuilloryMF::setSearchButtonImage(int index) {
    btn12Button->setIcon(il1Image(index));
    btn12Button->setData(index);
    showSearchButtonWords();
}

// The button shows only its image: its tooltip, which is also what a screen reader reads,
// says what a click does. On an empty box it is the magnifier, whose click leaves the text
// search and does nothing else.
void TQuilloryMF::showSearchButtonWords() {
    QString words = QStringLiteral("Clear search");
    if (btn12->text().isEmpty()) {
        words = btn12TextMode && btn12TextMode->isOn() ? QStringLiteral("Search titles only")
                                                       : QStringLiteral("Search");
    }
    btn12Button->setText(words);
    btn12Button->setToolTip(words);
}

void TQuilloryMF::HandleComponentsWidth() {
    if (!lv1)
        return;
    int width = lv1->width() - lv1->columnWidth(0) - 4;
    if (lv1->verticalScrollBar()->isVisibleTo(lv1))
        width -= lv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lv1);
    lv1->setColumnWidth(1, width);
}
