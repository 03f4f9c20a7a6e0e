#include "ui/main/main.h"

#include "platform/foreground.h"
#include "platform/guard.h"
#include "platform/prompts.h"
#include "platform/quit.h"
#include "platform/webaddress.h"
#include "platform/windowgeometry.h"
#include "store/state.h"
#include "ui/editor/editorshow.h"
#include "ui/main/accesskeys.h"
#include "ui/main/imagelist.h"
#include "ui/main/longwork.h"
#include "ui/main/textsearchmode.h"
#include "ui/preferences/setting.h"

#include <QItemSelectionModel>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {
QAction* addEntry(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
    QAction* entry = menu->addAction(caption);
    entry->setShortcut(shortcut);
    return entry;
}
// Where a menu for the selected notes opens: under the lowest selected row on screen, which
// need not be the current one (a Ctrl+click or Ctrl+Space moves the current row off the
// selection); at the list's top when no selected row is on screen.
QPoint belowSelectedRows(const QTableView* list) {
    const QRect shown = list->viewport()->rect();
    const int first = std::max(list->rowAt(shown.top()), 0);
    int last = list->rowAt(shown.bottom());
    if (last < 0)
        last = list->model()->rowCount() - 1;
    for (int row = last; row >= first; --row) {
        if (list->selectionModel()->isRowSelected(row))
            return list->visualRect(list->model()->index(row, 0)).bottomLeft();
    }
    return QPoint();
}
} // namespace

void TQuilloryMF::buildMainMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* Addnote1 = addEntry(file, QStringLiteral("Add note"), QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction* Viewnote1 = addEntry(file, QStringLiteral("View note"));
    // The first shortcut is the one the menu shows: "Enter", as the list's menu says, while
    // the main keyboard's Return opens the note as well.
    Viewnote1->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    QAction* Deletenote1 = addEntry(file, QStringLiteral("Delete note"), QKeySequence::Delete);
    file->addSeparator();
    file->addAction(btn12TextMode->entry());
    file->addSeparator();
    QAction* Addanewgroup1 = addEntry(file, QStringLiteral("Add new group"));
    QAction* Removegroup1 = addEntry(file, QStringLiteral("Remove group"));
    file->addSeparator();
    QAction* Exit1 = addEntry(file, QStringLiteral("E&xit"));
    assignAccessKeys(file);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* Preferences1 = addEntry(settings, QStringLiteral("Preferences"));
    assignAccessKeys(settings);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* GithubPage1 = addEntry(help, QStringLiteral("Github Page"));
    QAction* ReportBug1 = addEntry(help, QStringLiteral("Report Bug"));
    QAction* AboutQuillory1 = addEntry(help, QStringLiteral("About Quillory"));
    assignAccessKeys(help);

    connect(Addnote1, &QAction::triggered, this, command(&TQuilloryMF::AddNotes));
    connect(Viewnote1, &QAction::triggered, this, command(&TQuilloryMF::ViewNote));
    connect(Deletenote1, &QAction::triggered, this, command(&TQuilloryMF::DeleteNote));
    connect(Addanewgroup1, &QAction::triggered, this, command(&TQuilloryMF::AddGroup));
    connect(Removegroup1, &QAction::triggered, this, command(&TQuilloryMF::RemoveGroup));
    connect(Exit1, &QAction::triggered, this, &TQuilloryMF::ExitCommand);
    connect(Preferences1, &QAction::triggered, this, command(&TQuilloryMF::Preferences1Click));
    connect(GithubPage1, &QAction::triggered, this,
            [this] { openWebPage(QUrl(QStringLiteral(QUILLORY_HOMEPAGE_URL))); });
    connect(ReportBug1, &QAction::triggered, this,
            [this] { openWebPage(QUrl(QStringLiteral(QUILLORY_ISSUES_URL))); });
    connect(AboutQuillory1, &QAction::triggered, this, &TQuilloryMF::AboutQuillory1Click);
}

void TQuilloryMF::buildPopupMenus() {
    // The shortcuts of the list's menu only show which keys do the same; the main menu owns
    // the keys themselves.
    pm3 = new QMenu(this);
    View1 = pm3->addAction(QStringLiteral("View\tEnter"));
    Delete1 = pm3->addAction(QStringLiteral("Delete\tDel"));
    MovetoGroup1 = pm3->addMenu(QStringLiteral("Move to Group\tCtrl+M"));
    connect(View1, &QAction::triggered, this, command(&TQuilloryMF::ViewNote));
    connect(Delete1, &QAction::triggered, this, command(&TQuilloryMF::DeleteNote));

    // Without a parent: the editor is modal to this window, and a menu whose parent is blocked
    // cannot open, yet the tray and its Exit must stay usable while an editor is open. The
    // destructor deletes it.
    pm2 = new QMenu;
    pm2->setFont(font());
    QAction* ShowWindow1 = pm2->addAction(QStringLiteral("Show Window"));
    QFont bold = ShowWindow1->font();
    bold.setBold(true);
    ShowWindow1->setFont(bold);
    pm2->setDefaultAction(ShowWindow1);
    pm2->addSeparator();
    QAction* AddNote2 = pm2->addAction(QStringLiteral("Add Note"));
    QAction* AddfromClipboardd1 = pm2->addAction(QStringLiteral("Add from Clipboard"));
    pm2->addSeparator();
    QAction* Exit2 = pm2->addAction(QStringLiteral("Exit"));
    connect(ShowWindow1, &QAction::triggered, this, &TQuilloryMF::ShowWindow1Click);
    connect(AddNote2, &QAction::triggered, this, command(&TQuilloryMF::AddNote2Click));
    connect(AddfromClipboardd1, &QAction::triggered, this,
            command(&TQuilloryMF::AddfromClipboardd1Click));
    connect(Exit2, &QAction::triggered, this, &TQuilloryMF::ExitCommand);
}

TQuilloryMF::~TQuilloryMF() {
    // The icon shows the menu: it goes first.
    delete trycn1;
    delete pm2;
}

void TQuilloryMF::buildTray() {
    trycn1 = new QSystemTrayIcon(programIcon(), this);
    trycn1->setToolTip(applicationTitle());
    trycn1->setContextMenu(pm2);
    connect(trycn1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Qt reports a press within the double-click time of the one before it as a
                // double click only, not as a click: a click that brings the editor back soon
                // after the click that brought the main window was lost. So a double click
                // counts as a click; bringing a window to the front twice changes nothing.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    trycn1Click();
            });
}

void TQuilloryMF::trycn1Click() {
    if (EditorOpen) {
        for (TForm2* editor : findChildren<TForm2*>())
            setForegroundWindow(editor);
        return;
    }
    RestoreWindow();
}

void TQuilloryMF::ShowWindow1Click() {
    if (!EditorOpen)
        RestoreWindow();
}

void TQuilloryMF::WMApp() { trycn1Click(); }

void TQuilloryMF::RestoreWindow() {
    trycn1->hide();
    if (WasMaximized)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
}

void TQuilloryMF::ExitCommand() {
    // A move or a delete cut off halfway would leave notes in both groups: the exit waits.
    if (LongWork::putOff(this, [this] { ExitCommand(); }))
        return;
    // A settings file that cannot be written (a read-only stick, an immutable file) is
    // reported once and the program ends all the same: only the options and the window's
    // place are lost, and staying would leave no way out but a kill. An open editor ends with
    // the event loop, without its close handling: the user chose to leave, not to save.
    guarded(this, [this] { WriteSettings(); });
    quitApplication();
}

void TQuilloryMF::endOnTermination() {
    if (LongWork::putOff(this, [this] { endOnTermination(); }))
        return;
    for (TForm2* editor : findChildren<TForm2*>())
        guardedWithoutUser([editor] { editor->saveBeforeEnd(); });
    guardedWithoutUser([this] { WriteSettings(); });
    quitApplication();
}

void TQuilloryMF::AboutQuillory1Click() {
    prompts().inform(this, QStringLiteral("Information"),
                     QStringLiteral("Copyright (c) 2020 the Quillory developers\n"
                                    "Version Info: 1.3 Release 1\n"
                                    "Build Date: 02-10-2020\n"
                                    "Toolbar pictures drawn for Quillory by its developers"));
}

void TQuilloryMF::openWebPage(const QUrl& address) {
    openWebAddress(address, this, [this, address] {
        // The address on a line of its own, where the box does not break it.
        prompts().showError(this, QStringLiteral("No web browser could be started for the "
                                                 "address\n%1\nOpen it in a browser yourself.")
                                      .arg(address.toString()));
    });
}

void TQuilloryMF::Preferences1Click() {
    // Owned by this window, so that it has no taskbar entry of its own; placed over this
    // window, and moved onto the screen near its edges.
    TForm3 preferences(this);
    Placement placement;
    placement.centreOver = frameGeometry();
    placeWindow(&preferences, placement);
    // Written at once, not only at exit, so that a crash or a kill keeps what the user chose.
    if (preferences.exec() == QDialog::Accepted)
        WriteSettings();
}

void TQuilloryMF::buildKeys() {
    auto* groupsKey = new QAction(this);
    groupsKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addAction(groupsKey);
    connect(groupsKey, &QAction::triggered, this, &TQuilloryMF::openGroupsDropDown);
    btn5->setToolTip(QStringLiteral("Groups (Ctrl+G)"));

    auto* moveKey = new QAction(this);
    moveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    addAction(moveKey);
    connect(moveKey, &QAction::triggered, this, &TQuilloryMF::openMoveToGroup);
}

void TQuilloryMF::openGroupsDropDown() {
    pm1->popup(btn5->mapToGlobal(QPoint(0, btn5->height())));
    // The arrow keys go on from the active group.
    pm1->setActiveAction(pm1->actions().value(ActiveGroup));
}

void TQuilloryMF::openMoveToGroup() {
    // As the list's menu, only for selected notes.
    if (!lv1->selectionModel()->hasSelection() || !guarded(this, [this] { pm3Popup(); }))
        return;
    // Nothing is chosen beforehand: an Enter that came too soon moves nothing.
    MovetoGroup1->popup(lv1->viewport()->mapToGlobal(belowSelectedRows(lv1)));
}
