#include "ui/main/main.h"

#include <QAction>
#include <QKeySequence>

namespace {
// A command under its main menu text, with the toolbar's shorter caption as its icon text.
QAction* newCommand(QObject* owner, const QString& text, const QString& caption) {
    auto* action = new QAction(text, owner);
    action->setIconText(caption);
    return action;
}
} // namespace

void TQuilloryMF::buildActions() {
    Addnote1 = newCommand(this, QStringLiteral("Add note"), QStringLiteral("Add"));
    Addnote1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Viewnote1 = newCommand(this, QStringLiteral("View note"), QStringLiteral("View"));
    // The first shortcut is the one the menus show: "Enter", as the list's menu says, while
    // the main keyboard's Return opens the note as well.
    Viewnote1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    Deletenote1 = newCommand(this, QStringLiteral("Delete note"), QStringLiteral("Delete"));
    Deletenote1->setShortcut(QKeySequence::Delete);
    DeletedNotes1 =
        newCommand(this, QStringLiteral("Deleted Notes..."), QStringLiteral("Deleted Notes"));
    Addanewgroup1 = newCommand(this, QStringLiteral("Add new group"), QStringLiteral("+Group"));
    Removegroup1 = newCommand(this, QStringLiteral("Remove group"), QStringLiteral("-Group"));
    Undo1 = newCommand(this, QStringLiteral("Undo"), QStringLiteral("Undo"));
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = newCommand(this, QStringLiteral("Redo"), QStringLiteral("Redo"));
    Redo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Exit1 = newCommand(this, QStringLiteral("E&xit"), QStringLiteral("Quit"));
    connect(Addnote1, &QAction::triggered, this, command(&TQuilloryMF::AddNotes));
    connect(Viewnote1, &QAction::triggered, this, command(&TQuilloryMF::ViewNote));
    connect(Deletenote1, &QAction::triggered, this, command(&TQuilloryMF::DeleteNote));
    connect(DeletedNotes1, &QAction::triggered, this, command(&TQuilloryMF::DeletedNotes1Click));
    connect(Addanewgroup1, &QAction::triggered, this, command(&TQuilloryMF::AddGroup));
    connect(Removegroup1, &QAction::triggered, this, command(&TQuilloryMF::RemoveGroup));
    connect(Undo1, &QAction::triggered, this, command(&TQuilloryMF::Undo1Click));
    connect(Redo1, &QAction::triggered, this, command(&TQuilloryMF::Redo1Click));
    connect(Exit1, &QAction::triggered, this, &TQuilloryMF::ExitCommand);

    // Keys for what only the mouse reached: the Groups drop-down and Move to Group. They work
    // wherever the focus is in the window, as no menu holds them.
    groupsKey = newCommand(this, QString(), QStringLiteral("Groups"));
    groupsKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addAction(groupsKey);
    connect(groupsKey, &QAction::triggered, this, &TQuilloryMF::openGroupsDropDown);
    auto* moveKey = new QAction(this);
    moveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    addAction(moveKey);
    connect(moveKey, &QAction::triggered, this, &TQuilloryMF::openMoveToGroup);
}
