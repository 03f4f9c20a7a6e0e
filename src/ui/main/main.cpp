#include "ui/main/main.h"

#include "platform/guard.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "platform/quit.h"
#include "platform/windowgeometry.h"
#include "settings/settings.h"
#include "store/cutshortadds.h"
#include "store/helper.h"
#include "store/owntemporaries.h"
#include "store/paths.h"
#include "store/sync/copysearch.h"
#include "store/trash.h"
#include "ui/main/checkmarkmenu.h"
#include "ui/main/imagelist.h"
#include "ui/main/notelistmodel.h"
#include "ui/main/notelistview.h"
#include "ui/main/storewatcher.h"
#include "ui/main/textsearchmode.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kNumberColumnWidth = 100;
constexpr int kMinimumWidth = 700;

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// A key without modifiers. The keypad's Enter, Del and arrows are the same keys to the user.
bool isPlainKey(const QKeyEvent* key, int code) {
    return key->key() == code && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isMenuKey(const QKeyEvent* key) {
    return isPlainKey(key, Qt::Key_Delete) || isPlainKey(key, Qt::Key_Return) ||
           isPlainKey(key, Qt::Key_Enter);
}

// Ctrl+Y: Redo in the window, and in the search box the redo of its typing, as Ctrl+Shift+Z
// is, also where the system's keys do not give a line edit Ctrl+Y.
bool isCtrlY(const QKeyEvent* key) {
    return key->key() == Qt::Key_Y &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
} // namespace

TQuilloryMF::TQuilloryMF(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillory v1.3"));
    setWindowIcon(programIcon());
    setFont(pixelFont(QStringLiteral("Tahoma"), 11));
    buildActions();
    buildLayout();
    buildTextSearchKey();
    buildMainMenu();
    buildPopupMenus();
    buildTray();
    storeWatcher = new StoreWatcher(this);
    buildConflictMerging();
    setMinimumWidth(kMinimumWidth);
    resize(984, 641 + menuBar()->sizeHint().height());
    FormCreate();
}

std::function<void()> TQuilloryMF::command(void (TQuilloryMF::*method)()) {
    return [this, method] { runCommand([this, method] { (this->*method)(); }); };
}

QToolButton* TQuilloryMF::addToolButton(QAction* command, int image) {
    auto* button = new QToolButton(tlb1);
    // Shown as setDefaultAction would show it, but without the action's tooltip, which would
    // repeat the menu's text over every button.
    const auto follow = [button, command] {
        button->setText(command->iconText());
        button->setEnabled(command->isEnabled());
    };
    follow();
    connect(command, &QAction::changed, button, follow);
    connect(button, &QToolButton::clicked, command, &QAction::trigger);
    button->setIcon(il1Image(image));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFont(pixelFont(QStringLiteral("Tahoma"), 13));
    // 49 pixels hold the captions in the font they were made for; a wider stand-in font gets
    // the room it needs rather than a cut caption.
    button->setFixedSize(std::max(49, button->sizeHint().width()), 39);
    button->setFocusPolicy(Qt::NoFocus);
    tlb1->layout()->addWidget(button);
    return button;
}

void TQuilloryMF::buildLayout() {
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    pnl1 = new QWidget(client);
    pnl1->setFixedHeight(39);
    auto* top = new QHBoxLayout(pnl1);
    top->setContentsMargins(0, 0, 3, 0);
    tlb1 = new QWidget(pnl1);
    auto* buttons = new QHBoxLayout(tlb1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    btn1 = addToolButton(Addnote1, 1);
    btn7 = addToolButton(Viewnote1, 2);
    btn3 = addToolButton(Deletenote1, 3);
    btn5 = addToolButton(groupsKey, 4);
    btn5->setToolTip(QStringLiteral("Groups (Ctrl+G)"));
    btn9 = addToolButton(Addanewgroup1, 5);
    btn11 = addToolButton(Removegroup1, 6);
    btn14 = addToolButton(Exit1, 10);
    top->addWidget(tlb1, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addStretch();
    btn12 = new QLineEdit(pnl1);
    btn12->setFixedSize(224, 25);
    btn12->setFont(pixelFont(QStringLiteral("Segoe UI"), 13));
    btn12->setAccessibleName(QStringLiteral("Search titles"));
    btn12->setPlaceholderText(QStringLiteral("Search titles"));
    btn12->installEventFilter(this);
    btn12Button = btn12->addAction(QIcon(), QLineEdit::TrailingPosition);
    setSearchButtonImage(7);
    auto* searchColumn = new QVBoxLayout;
    searchColumn->setContentsMargins(0, 8, 0, 0);
    searchColumn->addWidget(btn12);
    searchColumn->addStretch();
    top->addLayout(searchColumn);
    column->addWidget(pnl1);

    pnl2 = new QWidget(client);
    auto* listMargin = new QVBoxLayout(pnl2);
    listMargin->setContentsMargins(3, 3, 3, 3);
    lv1 = new NoteListView(pnl2);
    lv1Model = new NoteListModel(lv1);
    lv1->setModel(lv1Model);
    lv1->setFont(pixelFont(QStringLiteral("Segoe UI"), 15));
    lv1->setAccessibleName(QStringLiteral("Notes"));
    lv1->horizontalHeader()->hide();
    lv1->verticalHeader()->hide();
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lv1->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 4);
    lv1->horizontalHeader()->setMinimumSectionSize(0);
    lv1->setColumnWidth(0, kNumberColumnWidth);
    lv1->setShowGrid(false);
    lv1->setWordWrap(false);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setTabKeyNavigation(false);
    lv1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lv1->installEventFilter(this);
    lv1->viewport()->installEventFilter(this);
    lv1->verticalScrollBar()->installEventFilter(this);
    lv1->verticalScrollBar()->parentWidget()->installEventFilter(this);
    listMargin->addWidget(lv1);
    column->addWidget(pnl2, 1);

    pnl3 = new QLabel(client);
    pnl3->setFixedHeight(25);
    pnl3->setFont(pixelFont(QStringLiteral("Segoe UI"), 12));
    pnl3->setTextFormat(Qt::PlainText);
    pnl3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    searchStatus = new QLabel(client);
    searchStatus->setFixedHeight(25);
    searchStatus->setFont(pnl3->font());
    searchStatus->setTextFormat(Qt::PlainText);
    searchStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 6, 0);
    statusRow->addWidget(pnl3, 1);
    statusRow->addWidget(searchStatus);
    column->addLayout(statusRow);

    pm1 = new QMenu(this);
    showOnlyCheckedMarks(pm1);

    connect(btn12, &QLineEdit::textChanged, this, command(&TQuilloryMF::btn12Change));
    connect(btn12Button, &QAction::triggered, this, command(&TQuilloryMF::btn12RightButtonClick));
    connect(lv1, &QTableView::doubleClicked, Viewnote1, &QAction::trigger);
}

void TQuilloryMF::FormCreate() {
    guarded(this, [this] {
        ReadSettings();
        CheckDefault();
        // Before any list is read: settling a move may rewrite an index.
        SettleCutShortMoves();
        // Bodies that a delete or a restore cut short left in their group, unlisted, go where
        // their records are, before a removal cut short is finished (EnsureGroupFolders); what
        // cannot move stays there and is tried again at the next start. Only this computer's
        // records of such work are read, never the whole trash.
        SettleCutShortDeletes();
        // New notes' bodies that a save cut short left unlisted are listed; a merge's go into
        // the trash, and the merge runs again.
        SettleCutShortAdds();
        FillGroupMenu();
        FillTListView(false);
        EnsureGroupFolders();
    });
}

void TQuilloryMF::FormShow() {
    lv1->setFocus();
    // Off the window's thread: a group of a million notes takes a while to list.
    QThreadPool::globalInstance()->start(
        [folders = foldersWithTemporaries()] { RemoveOwnTemporariesIn(folders); });
}

void TQuilloryMF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TQuilloryMF::closeEvent(QCloseEvent* event) {
    // A settings file that cannot be written is reported, but never keeps the window open.
    guarded(this, [this] { WriteSettings(); });
    if (MinimizeST) {
        event->ignore();
        sendToTray();
        return;
    }
    event->accept();
    quitApplication();
}

void TQuilloryMF::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TQuilloryMF::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TQuilloryMF::FormResize() {
    HandleComponentsWidth();
    if (isMaximized())
        WasMaximized = true;
    else if (!isMinimized())
        WasMaximized = false;
    // Hidden once the state change is over: a minimized window goes to the tray.
    if (isMinimized() && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible())
                sendToTray();
        });
}

void TQuilloryMF::sendToTray() {
    // Without a tray the window could never come back: it stays an ordinary minimized window.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!isMinimized())
            showMinimized();
        return;
    }
    // Only hidden: a state set on a hidden window reaches the window manager, which may hand
    // the window back minimized when it is shown again, and then it would go back to the tray.
    hide();
    trycn1->show();
}

bool TQuilloryMF::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The search box and the list would keep Delete and Enter for themselves; the main
        // menu's shortcuts come first.
        if ((watched == btn12 || watched == lv1) && isMenuKey(static_cast<QKeyEvent*>(event))) {
            event->ignore();
            return true;
        }
        // The box keeps its edit keys, as it keeps Ctrl+Z and Ctrl+Shift+Z by itself.
        if (watched == btn12 && isCtrlY(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == btn12 || watched == lv1) && btn12TextMode->isOn() &&
            isPlainKey(key, Qt::Key_Escape)) {
            runCommand([this] { btn12RightButtonClick(); });
            return true;
        }
        if (watched == lv1 && lv1KeyDown(key->key(), key->modifiers()))
            return true;
        if (watched == btn12 && isCtrlY(key)) {
            btn12->redo();
            return true;
        }
        // From the search box down into what it found.
        if (watched == btn12 && isPlainKey(key, Qt::Key_Down)) {
            static_cast<NoteListView*>(lv1)->enterAtTop();
            return true;
        }
        break;
    }
    case QEvent::Paint:
        // Whatever a sync engine left is looked for once the list is on screen, so that the
        // look never delays it.
        if (watched == lv1->viewport() && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] {
                // Once a start, off the window's thread: reading every record of a large trash
                // takes a second. An entry that cannot go now is tried at the next start.
                QThreadPool::globalInstance()->start(
                    [folder = nativePath(trashFolder())] { ExpireTrashIn(folder); });
                conflictSearch->look(Groups);
                btn12TextMode->listShown();
            });
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == lv1->viewport()) {
            // After the list has updated its selection for the click.
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            QTimer::singleShot(0, this, [this, button] { lv1MouseDown(button); });
        }
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        HandleComponentsWidth();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TQuilloryMF::ReadSettings() {
    ActiveGroup = readSettings();
    setNotesPrefix(DefaultDir);
    const RememberedGeometry remembered = readMainWindowGeometry();
    placeWindow(this, rememberedPlacement(remembered));
    if (RememberMWS)
        setWindowState(remembered.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TQuilloryMF::WriteSettings() {
    writeSettings(ActiveGroup, outerGeometry(this), isMinimized() || isHidden(), WasMaximized);
}

void TQuilloryMF::CheckDefault() {
    ::CheckDefault();
}

void TQuilloryMF::EnsureGroupFolders() {
    ::EnsureGroupFolders();
}
