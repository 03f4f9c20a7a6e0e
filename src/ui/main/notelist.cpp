#include "ui/main/main.h"

#include "platform/uppercase.h"
#include "store/helper.h"
#include "ui/main/imagelist.h"
#include "ui/main/notelistmodel.h"

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

void TQuilloryMF::FillTListView(bool IgnoreSearchActive) {
    Notes = ReadNotesIndex(ActiveGroupName());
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
    const QString text = btn12->text();
    if (text.isEmpty()) {
        setSearchButtonImage(7);
        ShownNotes = Notes;
        SearchActive = false;
    } else {
        setSearchButtonImage(8);
        ShownNotes = NArray();
        const QString wanted = upperCaseCharwise(text);
        for (qsizetype j = 0; j < Notes.size(); ++j) {
            const QStringList& row = Notes[j];
            if (containsUpperCased(row[1], wanted)) {
                ShownNotes.append({row[0], row[1], QString::number(j)});
                SearchActive = true;
            }
        }
    }
    setListCount();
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
