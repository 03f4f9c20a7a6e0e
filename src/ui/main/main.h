#pragma once

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QToolButton;
class NoteListModel;

// The main window: the toolbar and search box at the top, the active group's notes in the
// middle, the status line at the bottom, and the tray icon.
class TQuilloryMF : public QMainWindow {
    Q_OBJECT

public:
    explicit TQuilloryMF(QWidget* parent = nullptr);

    // Reloads Notes from the active group's index and refreshes the list. With
    // IgnoreSearchActive the search box is emptied and every note is listed.
    void FillTListView(bool IgnoreSearchActive);
    // Reloads Groups from the root index and rebuilds the Groups drop-down and the status line.
    void FillGroupMenu();
    void GroupMenuClick(QAction* sender);
    void AddGroup();
    void RemoveGroup();
    void HandleComponentsWidth();
    void ReadSettings();
    void WriteSettings();
    void CheckDefault();
    void EnsureGroupFolders();

    // Opens the editor for a new note.
    void AddNotes();
    // Opens the editor on the selected note when exactly one row is selected.
    void ViewNote();
    // The tray's "Add Note" and "Add from Clipboard": nothing while an editor is open.
    void AddNote2Click();
    void AddfromClipboardd1Click();

    // A later start of the program asked this one to come forward.
    void WMApp();
    // Brings the window back from the tray in its last normal or maximized state.
    void RestoreWindow();

    // The controls, by their names.
    QWidget* pnl1 = nullptr;
    QWidget* tlb1 = nullptr;
    QToolButton* btn1 = nullptr;  // Add
    QToolButton* btn7 = nullptr;  // View
    QToolButton* btn3 = nullptr;  // Delete
    QToolButton* btn5 = nullptr;  // Groups
    QToolButton* btn9 = nullptr;  // +Group
    QToolButton* btn11 = nullptr; // -Group
    QToolButton* btn14 = nullptr; // Quit
    QLineEdit* btn12 = nullptr;   // search box
    QAction* btn12Button = nullptr;
    QWidget* pnl2 = nullptr;
    QTableView* lv1 = nullptr;
    NoteListModel* lv1Model = nullptr;
    QLabel* pnl3 = nullptr;
    QMenu* pm1 = nullptr;
    QSystemTrayIcon* trycn1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void btn12Change();
    void btn12RightButtonClick();
    void btn14Click();
    void setSearchButtonImage(int index);
    void showStatusLine();
    void setListCount();
    QToolButton* addToolButton(const QString& caption, int image);
    void buildLayout();

    bool m_shown = false;
};
