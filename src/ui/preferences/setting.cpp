#include "ui/preferences/setting.h"

#include "platform/buttonenter.h"
#include "platform/taskbar.h"
#include "settings/settings.h"
#include "ui/main/imagelist.h"
#include "ui/preferences/labelledcombobox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
// The font sizes the editor offers; OK takes nothing outside them.
constexpr int kSmallestFontSize = 10;
constexpr int kLargestFontSize = 15;
} // namespace

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Preferences - Quillory"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Segoe UI"), 8));
    keepOffTaskbar(this);
    buildControls();
    setFixedSize(385, 313);
    FormCreate();
}

void TForm3::buildControls() {
    auto checkBox = [](const QString& caption, QWidget* parent, int left, int top, int width) {
        auto* box = new QCheckBox(caption, parent);
        box->setGeometry(left, top, width, 17);
        return box;
    };

    pnl1 = new QWidget(this);
    pnl1->setGeometry(0, 0, 385, 279);

    grp1 = new QGroupBox(QStringLiteral("General"), pnl1);
    grp1->setGeometry(7, 8, 370, 113);
    chk1 = checkBox(QStringLiteral("Rememer window position"), grp1, 19, 24, 158);
    chk2 = checkBox(QStringLiteral("Remember window size"), grp1, 19, 47, 145);
    chk3 = checkBox(QStringLiteral("OnExit minimize to system tray"), grp1, 19, 70, 182);

    grp2 = new QGroupBox(QStringLiteral("Editor"), pnl1);
    grp2->setGeometry(7, 135, 370, 138);
    chk4 = checkBox(QStringLiteral("Remember window position"), grp2, 19, 24, 166);
    chk5 = checkBox(QStringLiteral("Remember window size"), grp2, 19, 47, 145);
    lbl1 = new QLabel(QStringLiteral("Font Size: "), grp2);
    lbl1->setGeometry(211, 25, 53, 13);
    cbb1 = new LabelledComboBox(grp2);
    cbb1->setGeometry(268, 22, 88, 21);
    cbb1->setEditable(false);
    cbb1->addItems({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                    QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")});
    lbl1->setBuddy(cbb1);
    chk6 = checkBox(QStringLiteral("Auto Save notes OnExit"), grp2, 19, 70, 182);
    chk7 = checkBox(QStringLiteral("Wrap text in editor window"), grp2, 19, 93, 166);

    pnl2 = new QWidget(this);
    pnl2->setGeometry(0, 279, 385, 34);
    btn3 = new QPushButton(QStringLiteral("OK"), pnl2);
    btn3->setGeometry(7, 3, 70, 23);
    btn2 = new QPushButton(QStringLiteral("Cancel"), pnl2);
    btn2->setGeometry(88, 3, 70, 23);
    // Enter and Esc are left to the focused control; no button answers them for the dialog,
    // and a focused button takes Enter by letFocusedButtonsTakeEnter.
    for (QPushButton* button : {btn3, btn2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    letFocusedButtonsTakeEnter();

    setTabOrder(chk1, chk2);
    setTabOrder(chk2, chk3);
    setTabOrder(chk3, chk4);
    setTabOrder(chk4, chk5);
    setTabOrder(chk5, cbb1);
    setTabOrder(cbb1, chk6);
    setTabOrder(chk6, chk7);
    setTabOrder(chk7, btn2);
    setTabOrder(btn2, btn3);

    fitCheckBoxes();

    connect(btn3, &QPushButton::clicked, this, &TForm3::btn3Click);
    connect(btn2, &QPushButton::clicked, this, &TForm3::btn2Click);
}

// The widths were chosen for a narrower font than some machines have: a caption that would be
// cut gets room up to the inner edge of its group box, without moving anything.
void TForm3::fitCheckBoxes() {
    for (QCheckBox* box : {chk1, chk2, chk3, chk4, chk5, chk6, chk7}) {
        box->ensurePolished();
        const int needed = box->sizeHint().width();
        if (needed <= box->width())
            continue;
        const auto* group = static_cast<QWidget*>(box->parent());
        const int room = group->contentsRect().right() + 1 - box->x();
        box->resize(std::max(box->width(), std::min(needed, room)), box->height());
    }
}

void TForm3::FormCreate() {
    chk1->setChecked(RememberMWP);
    chk2->setChecked(RememberMWS);
    chk3->setChecked(MinimizeST);
    chk4->setChecked(RememberEWP);
    chk5->setChecked(RememberEWS);
    chk6->setChecked(AutoSave);
    chk7->setChecked(WordWrap);
    // A size the list does not offer shows an empty box, and OK then keeps that size.
    cbb1->setCurrentIndex(cbb1->findText(QString::number(EditorFontSize),
                                         Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TForm3::btn3Click() {
    RememberMWP = chk1->isChecked();
    RememberMWS = chk2->isChecked();
    MinimizeST = chk3->isChecked();
    RememberEWP = chk4->isChecked();
    RememberEWS = chk5->isChecked();
    AutoSave = chk6->isChecked();
    WordWrap = chk7->isChecked();
    if (cbb1->currentIndex() >= 0) {
        bool ok = false;
        const int size = cbb1->itemText(cbb1->currentIndex()).toInt(&ok);
        if (ok && size >= kSmallestFontSize && size <= kLargestFontSize)
            EditorFontSize = size;
    }
    accept();
}

void TForm3::btn2Click() {
    reject();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // Esc would throw the changes away and Enter would take them without the user pointing at
    // a button; here both only reach the focused control, and the dialog lets them pass.
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Enter || key == Qt::Key_Return ||
        event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
