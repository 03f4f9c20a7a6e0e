#include "ui/main/main.h"

#include "platform/guard.h"
#include "platform/prompts.h"
#include "platform/uppercase.h"
#include "platform/windowgeometry.h"
#include "settings/settings.h"
#include "store/helper.h"
#include "platform/names.h"
#include "ui/editor/editorshow.h"
#include "ui/main/groupnames.h"
#include "ui/main/imagelist.h"
#include "ui/main/notelistmodel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolButton>

namespace {
constexpr int kNumberColumnWidth = 100;

QFont pixelFont(const QString& family, int pixels) {
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}
} // namespace

TQuilloryMF::TQuilloryMF(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillory v1.3"));
    setWindowIcon(programIcon());
    setFont(pixelFont(QStringLiteral("Tahoma"), 11));
    buildLayout();
    resize(984, 641 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));

    trycn1 = new QSystemTrayIcon(programIcon(), this);
    trycn1->setToolTip(applicationTitle());

    FormCreate();
}

QToolButton* TQuilloryMF::addToolButton(const QString& caption, int image) {
    auto* button = new QToolButton(tlb1);
    button->setText(caption);
    button->setIcon(il1Image(image));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(49, 39);
    button->setFont(pixelFont(QStringLiteral("Tahoma"), 13));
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
    btn1 = addToolButton(QStringLiteral("Add"), 1);
    btn7 = addToolButton(QStringLiteral("View"), 2);
    btn3 = addToolButton(QStringLiteral("Delete"), 3);
    btn5 = addToolButton(QStringLiteral("Groups"), 4);
    btn9 = addToolButton(QStringLiteral("+Group"), 5);
    btn11 = addToolButton(QStringLiteral("-Group"), 6);
    btn14 = addToolButton(QStringLiteral("Quit"), 10);
    top->addWidget(tlb1, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addStretch();
    btn12 = new QLineEdit(pnl1);
    btn12->setFixedSize(224, 25);
    btn12->setFont(pixelFont(QStringLiteral("Segoe UI"), 13));
    btn12->setAccessibleName(QStringLiteral("Search titles"));
    btn12->setPlaceholderText(QStringLiteral("Search titles"));
    btn12Button = btn12->addAction(QIcon(), QLineEdit::TrailingPosition);
    setSearchButtonImage(7);
    btn12Button->setToolTip(QStringLiteral("Clear the search"));
    auto* searchColumn = new QVBoxLayout;
    searchColumn->setContentsMargins(0, 8, 0, 0);
    searchColumn->addWidget(btn12);
    searchColumn->addStretch();
    top->addLayout(searchColumn);
    column->addWidget(pnl1);

    pnl2 = new QWidget(client);
    auto* listMargin = new QVBoxLayout(pnl2);
    listMargin->setContentsMargins(3, 3, 3, 3);
    lv1 = new QTableView(pnl2);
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
    lv1->verticalScrollBar()->installEventFilter(this);
    lv1->verticalScrollBar()->parentWidget()->installEventFilter(this);
    listMargin->addWidget(lv1);
    column->addWidget(pnl2, 1);

    pnl3 = new QLabel(client);
    pnl3->setFixedHeight(25);
    pnl3->setFont(pixelFont(QStringLiteral("Segoe UI"), 12));
    pnl3->setTextFormat(Qt::PlainText);
    pnl3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnl3->setAccessibleName(QStringLiteral("Status"));
    column->addWidget(pnl3);

    pm1 = new QMenu(this);

    connect(btn12, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { btn12Change(); }); });
    connect(btn12Button, &QAction::triggered, this,
            [this] { guarded(this, [this] { btn12RightButtonClick(); }); });
    connect(btn5, &QToolButton::clicked, this,
            [this] { pm1->popup(btn5->mapToGlobal(QPoint(0, btn5->height()))); });
    connect(btn1, &QToolButton::clicked, this, [this] { guarded(this, [this] { AddNotes(); }); });
    connect(btn7, &QToolButton::clicked, this, [this] { guarded(this, [this] { ViewNote(); }); });
    connect(btn9, &QToolButton::clicked, this, [this] { guarded(this, [this] { AddGroup(); }); });
    connect(btn11, &QToolButton::clicked, this, [this] { guarded(this, [this] { RemoveGroup(); }); });
    connect(btn14, &QToolButton::clicked, this, &TQuilloryMF::btn14Click);
}

void TQuilloryMF::FormCreate() {
    guarded(this, [this] {
        ReadSettings();
        CheckDefault();
        FillGroupMenu();
        FillTListView(false);
        EnsureGroupFolders();
    });
}

void TQuilloryMF::FormShow() { lv1->setFocus(); }

void TQuilloryMF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TQuilloryMF::closeEvent(QCloseEvent* event) {
    guarded(this, [this] { WriteSettings(); });
    event->accept();
    qApp->quit();
}

void TQuilloryMF::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    HandleComponentsWidth();
}

bool TQuilloryMF::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
        HandleComponentsWidth();
    return QMainWindow::eventFilter(watched, event);
}

void TQuilloryMF::ReadSettings() {
    readSettings();
    const WindowGeometry remembered = readMainWindowGeometry(outerGeometry(this));
    if (RememberMWS) {
        applyOuterSize(this, remembered.width, remembered.height);
        setWindowState(remembered.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    }
    if (RememberMWP)
        moveOnScreen(this, remembered.left, remembered.top);
    else
        centreOnScreen(this);
}

void TQuilloryMF::WriteSettings() { writeSettings(outerGeometry(this), isMinimized() || isHidden()); }

void TQuilloryMF::CheckDefault() { ::CheckDefault(); }

void TQuilloryMF::EnsureGroupFolders() { ::EnsureGroupFolders(); }

void TQuilloryMF::FillGroupMenu() {
    Groups = ReadGroupsIndex();
    if (ActiveGroup < 0 || ActiveGroup >= Groups.size())
        ActiveGroup = 0;
    pm1->clear();
    for (int i = 0; i < Groups.size(); ++i) {
        QAction* entry = pm1->addAction(menuCaption(Groups[i]));
        entry->setCheckable(true);
        entry->setChecked(i == ActiveGroup);
        connect(entry, &QAction::triggered, this,
                [this, entry] { guarded(this, [this, entry] { GroupMenuClick(entry); }); });
    }
    showStatusLine();
}

void TQuilloryMF::showStatusLine() {
    pnl3->setText(QStringLiteral("  %1 [%2/%3]")
                      .arg(upperCaseLinguistic(ActiveGroupName()))
                      .arg(ActiveGroup + 1)
                      .arg(Groups.size()));
}

void TQuilloryMF::GroupMenuClick(QAction* sender) {
    const QList<QAction*> entries = pm1->actions();
    for (QAction* entry : entries)
        entry->setChecked(false);
    sender->setChecked(true);
    ActiveGroup = int(entries.indexOf(sender));
    showStatusLine();
    FillTListView(true);
}

void TQuilloryMF::AddGroup() {
    const QString name = trimmedName(
        prompts().askText(this, QStringLiteral("Group+"), QStringLiteral("Enter group name.")));
    if (name.isEmpty())
        return;
    for (const QString& group : std::as_const(Groups)) {
        if (asciiLower(group) == asciiLower(name)) {
            prompts().inform(this, QStringLiteral("Info"),
                             QStringLiteral("Group with same name already exists."));
            return;
        }
    }
    if (!isPortableFolderName(name)) {
        prompts().inform(this, QStringLiteral("Info"), refusedGroupNameText(name));
        return;
    }
    Groups.append(name);
    ActiveGroup = int(Groups.size()) - 1;
    EnsureGroupFolders();
    WriteGroupsIndex(Groups);
    FillGroupMenu();
    FillTListView(true);
}

void TQuilloryMF::RemoveGroup() {
    const QString name = trimmedName(asciiLower(
        prompts().askText(this, QStringLiteral("Group-"), QStringLiteral("Enter group name."))));
    if (name.isEmpty() || name == QLatin1String("default"))
        return;
    const qsizetype found = std::find_if(Groups.cbegin(), Groups.cend(),
                                         [&](const QString& group) {
                                             return asciiLower(group) == name;
                                         }) -
                            Groups.cbegin();
    if (found == Groups.size())
        return;
    if (!prompts().confirm(this, QStringLiteral("Do you really want to \n delete entered group.?")))
        return;
    RemoveGroupFolder(Groups[found]);
    Groups.removeAt(found);
    if (ActiveGroup == Groups.size())
        --ActiveGroup;
    WriteGroupsIndex(Groups);
    FillGroupMenu();
    FillTListView(true);
}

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
            if (upperCaseCharwise(row[1]).contains(wanted)) {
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

void TQuilloryMF::btn14Click() {
    guarded(this, [this] { WriteSettings(); });
    qApp->quit();
}

void TQuilloryMF::WMApp() {
    if (EditorOpen) {
        if (QWidget* editor = QApplication::activeModalWidget()) {
            editor->raise();
            editor->activateWindow();
        }
        return;
    }
    RestoreWindow();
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

void TQuilloryMF::AddNotes() {
    TForm2 editor(this);
    editor.exec();
}

void TQuilloryMF::ViewNote() {
    TForm2 editor(this);
    const QModelIndexList selected = lv1->selectionModel()->selectedRows();
    if (selected.size() != 1)
        return;
    ViewMode = true;
    struct ViewModeEnds {
        ~ViewModeEnds() { ViewMode = false; }
    } viewModeEnds;
    const int row = selected.first().row();
    editor.edt1->setText(NoteListModel::lv1Data(row, 1));
    CurrentNumber = NoteListModel::lv1Data(row, 0).toInt();
    const QStringList& note = Notes[NotePosition(CurrentNumber)];
    editor.RichEdit1->setPlainText(LoadNoteBody(ActiveGroupName(), note[0]));
    editor.exec();
}

void TQuilloryMF::AddNote2Click() {
    if (EditorOpen)
        return;
    setEnabled(false);
    struct EnableAgain {
        QWidget* window;
        ~EnableAgain() { window->setEnabled(true); }
    } enableAgain{this};
    AddNotes();
}

void TQuilloryMF::AddfromClipboardd1Click() {
    if (EditorOpen)
        return;
    PasteOnShow = true;
    AddNote2Click();
}
