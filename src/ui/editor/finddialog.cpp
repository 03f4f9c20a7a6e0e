/*
 * Collects a search text with its options and hands them out on request, without searching itself.
 * Find Next only emits find(); a listener can then read the controls through request(), which
 * gathers them afresh at each call. The dialog stays open after a search, and Find Next can be
 * pressed only while the text box holds something.
 */
#include "ui/editor/finddialog.h"

#include "platform/buttonenter.h"
#include "platform/taskbar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    keepOffTaskbar(this);

    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findText = new QLineEdit(this);
    findText->setMaxLength(kMaxTextLength);
    findText->setAccessibleName(QStringLiteral("Find what"));
    label->setBuddy(findText);
    matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    up = new QRadioButton(QStringLiteral("&Up"), direction);
    down = new QRadioButton(QStringLiteral("&Down"), direction);
    // Radio buttons under one parent exclude each other, so one direction is always chosen and
    // request() needs to read only this button.
    down->setChecked(true);
    auto* directions = new QHBoxLayout(direction);
    directions->addWidget(up);
    directions->addWidget(down);

    auto* findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(findText, 1);
    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(matchCase);
    checks->addWidget(wholeWord);
    options->addLayout(checks);
    options->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addLayout(options);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(findNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, &FindDialog::find);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // The signal comes for typed text and for setFindText() alike, so the button follows both.
    connect(findText, &QLineEdit::textChanged, this,
            [findNext](const QString& text) { findNext->setEnabled(!text.isEmpty()); });
    // The box starts empty without a textChanged signal, so the button's first state is set by
    // hand.
    findNext->setEnabled(false);
    letFocusedButtonsTakeEnter();
}

void FindDialog::setFindText(const QString& text) {
    // A text of 300 characters arrives as its first 255, the same limit that typing has.
    findText->setText(text.left(kMaxTextLength));
}

FindRequest FindDialog::request() const {
    return {findText->text(), matchCase->isChecked(), wholeWord->isChecked(), down->isChecked()};
}
