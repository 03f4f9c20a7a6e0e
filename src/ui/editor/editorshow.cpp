/*
 * Builds the note editor's window and takes its text from the first showing through editing and
 * searching to saving and closing. The constructor makes the widgets, the menu and the DraftKeeper
 * in that order; the first show event then runs FormShow(), from which point edits count. The Save
 * button, Ctrl+S, the question at closing, automatic saving and saveBeforeEnd() all end in Save(),
 * which stores the note and then lets the draft go. EditorOpen, Modified and AutoSave decide
 * whether an edit is marked and whether closing asks, saves or does neither.
 */
#include "ui/editor/editorshow.h"

#include "platform/buttonenter.h"
#include "platform/guard.h"
#include "platform/prompts.h"
#include "platform/windowgeometry.h"
#include "settings/settings.h"
#include "store/helper.h"
#include "store/undosave.h"
#include "store/versions.h"
#include "ui/editor/bodyedit.h"
#include "ui/editor/bodytext.h"
#include "ui/editor/draftkeeper.h"
#include "ui/editor/finddialog.h"
#include "ui/editor/historydialog.h"
#include "ui/main/imagelist.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <limits>
#include <optional>

namespace {
QFont editorFont(int pointSize, bool underline = false) {
    QFont font(QStringLiteral("Segoe UI"));
    // A size of zero or less keeps the font's default size, since Qt accepts only positive point
    // sizes.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setUnderline(underline);
    return font;
}

// A title is one line of the group index: line breaks cannot be part of it.
QString singleLine(QString title) {
    // Replaced one for one, so the length stays the same: "a\r\nb" becomes "a", two spaces and
    // "b". keepTitleOneLine() relies on this to put the caret back.
    for (QChar& c : title) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return title;
}
} // namespace

TForm2::TForm2(QWidget* mainWindow, EditorHost host)
    : QDialog(mainWindow), m_host(std::move(host)) {
    setWindowTitle(QStringLiteral("Edit - Quillory"));
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);
    // The order matters: buildMenu() adds actions to the body and the find dialog made here, and
    // DraftKeeper reads the body's document and connects to both text controls as it is
    // constructed.
    buildLayout();
    buildMenu();
    m_draft = std::make_unique<DraftKeeper>(this);
    resize(884, 561);
    FormCreate();
}

TForm2::~TForm2() {
    // The members go after this body and the child widgets later still, so the DraftKeeper can
    // take the last text from live controls; its destructor does not depend on EditorOpen.
    EditorOpen = false;
}

void TForm2::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnl1 = new QWidget(this);
    pnl1->setFixedHeight(40);
    auto* titleRow = new QHBoxLayout(pnl1);
    titleRow->setContentsMargins(12, 8, 12, 6);
    titleRow->setSpacing(6);
    lbl1 = new QLabel(QStringLiteral("Title:"), pnl1);
    lbl1->setFont(editorFont(12, true));
    edt1 = new QLineEdit(pnl1);
    edt1->setFont(editorFont(11));
    // A title read from an index may be longer than QLineEdit's default limit of 32,767.
    edt1->setMaxLength(std::numeric_limits<int>::max());
    edt1->setAccessibleName(QStringLiteral("Title"));
    edt1->installEventFilter(this);
    lbl1->setBuddy(edt1);
    btn2 = new QPushButton(pnl1);
    btn2->setIcon(namedIcon(QStringLiteral("find")));
    btn2->setFixedSize(26, 26);
    btn2->setFlat(true);
    btn2->setFocusPolicy(Qt::NoFocus);
    // A QDialog presses an auto-default button when Enter is typed in a line edit; without this,
    // Enter in the title could set off a button.
    btn2->setAutoDefault(false);
    btn2->setToolTip(QStringLiteral("Find"));
    btn2->setAccessibleName(QStringLiteral("Find"));
    titleRow->addWidget(lbl1);
    titleRow->addWidget(edt1, 1);
    titleRow->addWidget(btn2);
    column->addWidget(pnl1);

    pnl3 = new QWidget(this);
    auto* bodyArea = new QVBoxLayout(pnl3);
    bodyArea->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new BodyEdit(pnl3);
    RichEdit1->setAccessibleName(QStringLiteral("Body"));
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit1->installEventFilter(this);
    bodyArea->addWidget(RichEdit1);
    column->addWidget(pnl3, 1);

    pnl2 = new QWidget(this);
    pnl2->setFixedHeight(40);
    auto* buttonRow = new QHBoxLayout(pnl2);
    buttonRow->setContentsMargins(12, 7, 12, 6);
    btn1 = new QPushButton(QStringLiteral("Save"), pnl2);
    btn1->setIcon(namedIcon(QStringLiteral("save")));
    btn1->setFixedSize(74, 27);
    btn1->setFont(editorFont(9));
    btn1->setFlat(true);
    btn1->setFocusPolicy(Qt::NoFocus);
    btn1->setAutoDefault(false);
    buttonRow->addWidget(btn1);
    draftStatus = new QLabel(pnl2);
    // A reason is shown as it stands; by default QLabel would guess from the characters whether to
    // read it as rich text.
    draftStatus->setTextFormat(Qt::PlainText);
    // A long reason is cut at the window's edge rather than widening the window.
    draftStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttonRow->addWidget(draftStatus, 1);
    // Out of the Tab order, which goes from the title to the body alone; Alt+H reaches it.
    btn3 = new QPushButton(QStringLiteral("&History..."), pnl2);
    btn3->setFont(editorFont(9));
    btn3->setFlat(true);
    btn3->setFocusPolicy(Qt::NoFocus);
    btn3->setAutoDefault(false);
    // Without an id there is no note to list versions of; FormShow() enables the button for a
    // stored note, and Save() once a new one is stored.
    btn3->setEnabled(false);
    buttonRow->addWidget(btn3);
    column->addWidget(pnl2);

    setTabOrder(edt1, RichEdit1);
    letFocusedButtonsTakeEnter();
    dlgFind1 = new FindDialog(this);

    // Slots run in the order they were connected, so the title is already on one line when
    // textChanged() sees it, and also when the DraftKeeper does, which connects later.
    connect(edt1, &QLineEdit::textChanged, this, &TForm2::keepTitleOneLine);
    connect(edt1, &QLineEdit::textChanged, this, &TForm2::textChanged);
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, &TForm2::textChanged);
    connect(btn1, &QPushButton::clicked, this, &TForm2::saveWithReport);
    connect(btn2, &QPushButton::clicked, this, &TForm2::Find1Click);
    connect(btn3, &QPushButton::clicked, this, &TForm2::btn3Click);
    connect(dlgFind1, &FindDialog::find, this, &TForm2::dlgFind1Find);
    connect(RichEdit1, &QPlainTextEdit::customContextMenuRequested, this, [this](QPoint at) {
        // Enabled states are brought up to date just before the menu shows. The requested position
        // is in the viewport's coordinates, as for any scroll area, and so is mapped from there.
        pm1Popup();
        pm1->exec(RichEdit1->viewport()->mapToGlobal(at));
    });
}

void TForm2::buildMenu() {
    pm1 = new QMenu(this);
    // Each entry belongs to the menu and to the body. With WidgetShortcut its key works only while
    // the body has the focus, so Ctrl+Z or Ctrl+V in the title remains the line edit's own.
    auto add = [this](const QString& caption, const QKeySequence& shortcut, auto handler) {
        QAction* entry = pm1->addAction(caption);
        entry->setShortcut(shortcut);
        entry->setShortcutContext(Qt::WidgetShortcut);
        RichEdit1->addAction(entry);
        connect(entry, &QAction::triggered, this, handler);
        return entry;
    };
    Undo1 = add(QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                [this] { RichEdit1->undo(); });
    Redo1 = add(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                [this] { RichEdit1->redo(); });
    pm1->addSeparator();
    Cut1 = add(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
               [this] { RichEdit1->cut(); });
    Copy1 = add(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                [this] { RichEdit1->copy(); });
    Paste1 =
        add(QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Paste1Click(); });
    Delete1 =
        add(QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), [this] { Delete1Click(); });
    pm1->addSeparator();
    Repeat1 = add(QStringLiteral("SelectAll   "), QKeySequence(Qt::CTRL | Qt::Key_A),
                  [this] { RichEdit1->selectAll(); });
    Clear1 = add(QStringLiteral("Clear"), QKeySequence(), [this] { Clear1Click(); });
    Find1 = add(QStringLiteral("Find..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                [this] { Find1Click(); });

    // In the whole editor and in the find dialog.
    auto addFindAgain = [this](const QKeySequence& key, bool down) {
        // A shortcut's default context is the window its widget is in, so one action is added to
        // both windows and F3 works whichever of them is active.
        auto* entry = new QAction(this);
        entry->setShortcut(key);
        addAction(entry);
        dlgFind1->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, down] { findAgain(down); });
    };
    addFindAgain(QKeySequence(Qt::Key_F3), true);
    addFindAgain(QKeySequence(Qt::SHIFT | Qt::Key_F3), false);
}

void TForm2::FormCreate() {
    const RememberedGeometry remembered = readEditorGeometry();
    placeWindow(this, rememberedPlacement(remembered));
    // The place is applied in either case, while the maximized state is taken over only with
    // RememberEWS on.
    if (RememberEWS)
        setWindowState(remembered.maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    RichEdit1->setFont(editorFont(EditorFontSize));
    RichEdit1->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(WordWrap ? Qt::ScrollBarAlwaysOff
                                                     : Qt::ScrollBarAsNeeded);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once. A second FormShow() would make begin() take the text
    // typed so far for the stored note, and the draft would be compared with the wrong text.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm2::FormShow() {
    // Set before begin(), as both textChanged() slots ignore changes while it is false: filling
    // the controls before the showing is no edit, but restored text is. The paste comes after
    // begin() for the same reason, so that it differs from the stored note.
    EditorOpen = true;
    btn3->setEnabled(!note.id.isEmpty());
    m_draft->begin();
    if (PasteOnShow) {
        RichEdit1->insertPlainText(QGuiApplication::clipboard()->text());
        PasteOnShow = false;
    }
    RichEdit1->setFocus();
}

void TForm2::keepTitleOneLine() {
    const QString title = edt1->text();
    if (!title.contains(QLatin1Char('\r')) && !title.contains(QLatin1Char('\n')))
        return;
    // Pasted or dropped text may hold line breaks; the title shows them as the save writes
    // them. Same length, so the caret stays where it was.
    const int caret = edt1->cursorPosition();
    // This emits textChanged again and so enters this slot a second time, which finds no line
    // break and returns.
    edt1->setText(singleLine(title));
    edt1->setCursorPosition(caret);
}

void TForm2::textChanged() {
    // With AutoSave on, Modified is not set here; closing then goes by whether there is any text.
    if (!EditorOpen || AutoSave)
        return;
    btn1->setText(QStringLiteral("*Save"));
    Modified = true;
}

void TForm2::Save() {
    const QString title = singleLine(edt1->text());
    const QString body = bodyText(RichEdit1);
    const QString group = ActiveGroupName();
    // Another program may change the group at any time: the note goes into the list as the file
    // holds it now, so that nothing added there is lost, and again should it change under the
    // write.
    ReplacedText replaced;
    std::optional<SavedAs> saved;
    // The step may run more than once, so saved and replaced are filled by reference and hold the
    // last run's result afterwards. A failure that leaves Save() skips the lines below: Modified
    // stays set and the draft stays on disk.
    m_host.onFreshLists([&] {
        saved = saveNote(group, title, body, note, &replaced);
        // Set before the reload, so that a failed reload cannot make the next save append the
        // same note once more.
        if (saved == SavedAs::Added)
            NewNoteSaved = true;
        m_host.FillTListView(saved == SavedAs::Added || !ViewMode);
    });
    // A new note's first save is undone by deleting it.
    if (saved == SavedAs::Rewritten && replaced.changedNote())
        m_host.done(saveReversal(replaced));
    btn1->setText(QStringLiteral("Save"));
    Modified = false;
    btn3->setEnabled(true);
    // Comes last, because it deletes the draft, which must outlive a save that fails. It gets the
    // very title and body that were stored.
    m_draft->noteStored(title, body);
}

void TForm2::btn3Click() {
    guarded(this, [this] {
        HistoryDialog history(this, ListVersions(ActiveGroupName(), note.id));
        if (history.exec() != QDialog::Accepted)
            return;
        // Replacing the text through a cursor is one edit that Undo takes back, where
        // setPlainText() would clear the undo history. The restored text is not saved here; it
        // counts as typed text.
        QTextCursor cursor = RichEdit1->textCursor();
        cursor.select(QTextCursor::Document);
        cursor.insertText(history.restoredText());
        cursor.movePosition(QTextCursor::Start);
        RichEdit1->setTextCursor(cursor);
        RichEdit1->setFocus();
    });
}

void TForm2::tellKeptBody() {
    if (note.keptBodyTitle.isEmpty())
        return;
    // Both titles go in with one call of arg(), so a "%2" within the first title is not taken for
    // a place to fill. The text is made before the title is cleared, and clearing it makes the
    // notice appear once.
    const QString text =
        QStringLiteral("The text of \"%1\" was changed outside Quillory while it was open here. "
                       "Both are kept: your text as \"%1\", the other as \"%2\".")
            .arg(note.title, note.keptBodyTitle);
    note.keptBodyTitle.clear();
    prompts().inform(this, QStringLiteral("Info"), text);
}

void TForm2::saveBeforeEnd() {
    const bool hasText = !edt1->text().isEmpty() || !RichEdit1->document()->isEmpty();
    // Nothing is asked here. With AutoSave any title or body is enough, since Modified is not kept
    // then; otherwise only marked changes are saved. A failure of Save() goes on to the caller.
    if (AutoSave ? hasText : Modified)
        Save();
}

void TForm2::saveWithReport() {
    guarded(this, [this] { Save(); });
    // Outside the guard, so that the notice still appears when Save() failed after the other text
    // had been kept.
    tellKeptBody();
}

void TForm2::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // Either step can refuse: the first on Cancel or a failed save, the second on a failed
    // automatic save. The draft is given up only after both agree. The result is Accepted even
    // when the changes were dropped.
    FormCloseQuery(canClose);
    if (!canClose || !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    m_draft->discard();
    done(QDialog::Accepted);
}

void TForm2::FormCloseQuery(bool& CanClose) {
    if (AutoSave || !Modified)
        return;
    switch (prompts().askYesNoCancel(this, QStringLiteral("Save note before exit?"))) {
    case Prompts::Answer::Yes:
        // A failed save turns CanClose to false and so keeps the window and its text. After No,
        // Modified stays set until FormClose() clears it without saving.
        CanClose = guarded(this, [this] { Save(); });
        tellKeptBody();
        break;
    case Prompts::Answer::No:
        break;
    case Prompts::Answer::Cancel:
        CanClose = false;
        break;
    }
}

bool TForm2::FormClose() {
    const bool saved = guarded(this, [this] {
        // Saves whenever there is a title or a body, changed or not; an editor with neither stores
        // nothing.
        if (AutoSave && (!edt1->text().isEmpty() || !RichEdit1->document()->isEmpty()))
            Save();
    });
    tellKeptBody();
    if (!saved)
        return false;
    NewNoteSaved = false;
    Modified = false;
    // A settings file that cannot be written (a read-only stick, an immutable file) is
    // reported, but never keeps the editor open: the note is saved, only the window's place is
    // lost, and staying would leave no way out but an exit that drops the note.
    guarded(this, [this] { writeEditorGeometry(outerGeometry(this)); });
    return true;
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Esc closes through close(), so that it asks and saves like the close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::menuTakesKey(const QKeyEvent* key) {
    // The keypad flag is dropped so that Del on the keypad matches the menu's Delete, whose
    // shortcut carries no such flag.
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    const QList<QAction*> entries = pm1->actions();
    for (QAction* entry : entries) {
        if (!entry->shortcut().isEmpty() && entry->shortcut() == pressed) {
            // The enabled states may date from the last time the menu opened. With no selection
            // Delete is disabled, so the answer is false and the body itself deletes the character
            // after the caret.
            pm1Popup();
            return entry->isEnabled();
        }
    }
    return false;
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    // The body would handle the standard edit keys itself; the menu's commands come first.
    if (event->type() == QEvent::ShortcutOverride && watched == RichEdit1 &&
        menuTakesKey(static_cast<QKeyEvent*>(event))) {
        // An accepted override would give the key to the body as ordinary input. Left ignored, and
        // stopped from reaching the body, it goes on to the menu entry's shortcut.
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == edt1 || watched == RichEdit1)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Only Ctrl is tested, so Ctrl+Shift+S saves as well.
        if (key->key() == Qt::Key_S && key->modifiers().testFlag(Qt::ControlModifier)) {
            saveWithReport();
            return true;
        }
    }
    // QLineEdit selects its whole text when Tab brings the focus, and does so after this filter
    // has run; the zero timer clears the selection once that is done. With edt1 as its context,
    // the call is dropped if the control is gone.
    if (event->type() == QEvent::FocusIn && watched == edt1)
        QTimer::singleShot(0, edt1, [title = edt1] { title->deselect(); });
    return QDialog::eventFilter(watched, event);
}

void TForm2::pm1Popup() {
    const bool selected = RichEdit1->textCursor().hasSelection();
    Cut1->setEnabled(selected);
    Copy1->setEnabled(selected);
    Delete1->setEnabled(selected);
}

void TForm2::Paste1Click() {
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard without text still removes the selection, as pasting an empty text over it
    // would.
    if (text.isEmpty())
        RichEdit1->textCursor().removeSelectedText();
    else
        RichEdit1->insertPlainText(text);
}

void TForm2::Delete1Click() {
    RichEdit1->textCursor().removeSelectedText();
}

void TForm2::Clear1Click() {
    // Done through a cursor so that Undo can bring the text back; the control's clear() would drop
    // the undo history too.
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void TForm2::Find1Click() {
    QString selected = RichEdit1->textCursor().selectedText();
    // Qt gives a selection's line breaks as paragraph separators, while find() searches a text
    // with "\n" between lines.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    dlgFind1->setFindText(selected);
    dlgFind1->show();
    dlgFind1->raise();
    dlgFind1->activateWindow();
}

void TForm2::dlgFind1Find() {
    find(dlgFind1->request());
}

void TForm2::findAgain(bool down) {
    // The direction is changed in a local copy of the request, for this search alone. Without a
    // search text the dialog opens instead.
    FindRequest request = dlgFind1->request();
    if (request.text.isEmpty()) {
        Find1Click();
        return;
    }
    request.down = down;
    find(request);
}

void TForm2::find(const FindRequest& request) {
    const QTextCursor selection = RichEdit1->textCursor();
    // Each line break is one character in bodyText() and one position in the document, so an index
    // found serves as a cursor position: in "ab\ncd", "cd" is found at 3 and selected from 3 to 5.
    const qsizetype found = findNext(bodyText(RichEdit1), request, selection.selectionStart(),
                                     selection.selectionEnd() - selection.selectionStart());
    if (found < 0) {
        QApplication::beep();
        return;
    }
    RichEdit1->setFocus();
    QTextCursor match(RichEdit1->document());
    match.setPosition(int(found));
    match.setPosition(int(found + request.text.size()), QTextCursor::KeepAnchor);
    // The match becomes the selection, which is what the next search is given to go on from.
    RichEdit1->setTextCursor(match);
}
