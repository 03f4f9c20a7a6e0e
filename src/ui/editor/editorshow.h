#pragma once

#include "store/savenote.h"
#include "store/undohistory.h"

#include <QDialog>

#include <functional>
#include <memory>

class DraftKeeper;
class FindDialog;
struct FindRequest;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// What the editor needs of the window it runs over, which it knows no more of.
struct EditorHost {
    // Runs a save on the lists as the files hold them now, and again should another program
    // change an index under it.
    std::function<void(const std::function<void()>& save)> onFreshLists;
    // Shows the active group's notes afresh after a save.
    std::function<void(bool IgnoreSearchActive)> FillTListView;
    // Takes a save that Undo can take back into the main window's history.
    std::function<void(Reversal undo)> done;
};

// The note editor: a one-line title and a plain-text body, run modally over the main window
// for one note and destroyed afterwards.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    TForm2(QWidget* mainWindow, EditorHost host);
    ~TForm2() override;

    // Saves title and body: rewrites the viewed note, or the new note once it has been saved,
    // or appends a new note. Throws a Failure when a file cannot be written.
    void Save();
    // Saves, without asking, a note that closing the editor would save or ask about: under
    // AutoSave one with a title or body, otherwise one that is Modified. For an end of the
    // program where no one can answer; throws a Failure as Save() does.
    void saveBeforeEnd();
    // The draft of the editor's unsaved text.
    DraftKeeper& draft() { return *m_draft; }

    // The note in the editor, as the store knows it.
    EditedNote note;

    QWidget* pnl1 = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* edt1 = nullptr;   // title
    QPushButton* btn2 = nullptr; // find
    QWidget* pnl3 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr; // body
    QWidget* pnl2 = nullptr;
    QPushButton* btn1 = nullptr;   // Save
    QLabel* draftStatus = nullptr; // why the unsaved text cannot be kept as a draft
    QPushButton* btn3 = nullptr;   // History..., for a note the store holds
    QMenu* pm1 = nullptr;
    FindDialog* dlgFind1 = nullptr;

    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Repeat1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Find1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    bool FormClose();
    void keepTitleOneLine();
    void textChanged();
    // Whether the key is the shortcut of a command that the body's menu offers now (as
    // pm1Popup enables them): then the command runs in place of the body's own handling. A
    // key whose command the menu does not offer, such as Del with nothing selected, stays
    // the body's.
    bool menuTakesKey(const QKeyEvent* key);
    void pm1Popup();
    void Paste1Click();
    void Delete1Click();
    void Clear1Click();
    void Find1Click();
    void dlgFind1Find();
    // F3 and Shift+F3: the find dialog's search again, downwards or upwards, also once the
    // dialog is closed; without a search text yet, the dialog opens.
    void findAgain(bool down);
    void find(const FindRequest& request);
    void saveWithReport();
    // Lists the note's earlier versions; the one restored replaces the body as one edit, which
    // Undo takes back and a Save keeps the text before it of as a version in turn.
    void btn3Click();
    void tellKeptBody();

    EditorHost m_host;
    bool m_shown = false;
    // Destroyed before the controls, whose text it may still need.
    std::unique_ptr<DraftKeeper> m_draft;
};
