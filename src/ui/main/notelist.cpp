#include "ui/main/main.h"

#include "platform/uppercase.h"
#include "store/helper.h"
#include "store/titlesearch.h"
#include "ui/main/imagelist.h"
#include "ui/main/notelistmodel.h"
#include "ui/main/selectednotes.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

void TQuilloryMF::FillTListView(bool IgnoreSearchActive) {
    const SelectedNotes marked = selectedNotes(lv1);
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
}

void TQuilloryMF::showLoadedNotes(bool IgnoreSearchActive) {
    watchStore();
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
    lv1->viewport()->update();
    HandleComponentsWidth();
}

void TQuilloryMF::btn12Change() {
    const SelectedNotes marked = selectedNotes(lv1);
    const QString text = btn12->text();
    if (text.isEmpty()) {
        setSearchButtonImage(7);
        ShownNotes = Notes;
        SearchActive = false;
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
    btn12->setText(QString());
    setSearchButtonImage(7);
}

void TQuilloryMF::setSearchButtonImage(int index) {
    btn12Button->setIcon(il1Image(index));
    btn12Button->setData(index);
}

void TQuilloryMF::HandleComponentsWidth() {
    if (!lv1)
        return;
    int width = lv1->width() - lv1->columnWidth(0) - 4;
    if (lv1->verticalScrollBar()->isVisibleTo(lv1))
        width -= lv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lv1);
    lv1->setColumnWidth(1, width);
}
