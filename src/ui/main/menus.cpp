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
#include "ui/main/deletednotes.h"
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
// An entry of a pop-up menu that runs one of the window's commands under a caption of its own.
QAction* addEntryFor(QMenu* menu, const QString& caption, QAction* command) {
    QAction* entry = menu->addAction(caption);
    QObject::connect(entry, &QAction::triggered, command, &QAction::trigger);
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
    file->addActions({Addnote1, Viewnote1, Deletenote1, DeletedNotes1});
    file->addSeparator();
    file->addAction(btn12TextMode->entry());
    file->addSeparator();
    file->addActions({Addanewgroup1, Removegroup1});
    file->addSeparator();
    file->addAction(Exit1);
    assignAccessKeys(file);

    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Edit1->addActions({Undo1, Redo1});
    showUndoSteps();
    m_undoHistory.setOnChange([this] { showUndoSteps(); });

    QMenu* settings = menuBar()->addMenu(QStringLiteral("&Settings"));
    QAction* Preferences1 = settings->addAction(QStringLiteral("Preferences"));
    assignAccessKeys(settings);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* GithubPage1 = help->addAction(QStringLiteral("Github Page"));
    QAction* ReportBug1 = help->addAction(QStringLiteral("Report Bug"));
    QAction* AboutQuillory1 = help->addAction(QStringLiteral("About Quillory"));
    assignAccessKeys(help);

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
    View1 = addEntryFor(pm3, QStringLiteral("View\tEnter"), Viewnote1);
    Delete1 = addEntryFor(pm3, QStringLiteral("Delete\tDel"), Deletenote1);
    MovetoGroup1 = pm3->addMenu(QStringLiteral("Move to Group\tCtrl+M"));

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
    addEntryFor(pm2, QStringLiteral("Exit"), Exit1);
    connect(ShowWindow1, &QAction::triggered, this, &TQuilloryMF::ShowWindow1Click);
    connect(AddNote2, &QAction::triggered, this, command(&TQuilloryMF::AddNote2Click));
    connect(AddfromClipboardd1, &QAction::triggered, this,
            command(&TQuilloryMF::AddfromClipboardd1Click));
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

void TQuilloryMF::WMApp() {
    trycn1Click();
}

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

void TQuilloryMF::DeletedNotes1Click() {
    // The notes that come back show in the list at once, behind the window, with the search
    // and the selection kept.
    DeletedNotes window(this, [this] { followStoreChanges(); });
    Placement placement;
    placement.centreOver = frameGeometry();
    placeWindow(&window, placement);
    window.exec();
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
