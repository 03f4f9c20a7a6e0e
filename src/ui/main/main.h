#pragma once

#include "store/removaloutcome.h"
#include "store/undohistory.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;
class QUrl;
class ConflictMerger;
class ConflictSearch;
class NoteListModel;
class SelectedNotes;
class StoreWatcher;
class TextSearchMode;
class TForm2;
struct EditorHost;
struct FoundCopies;
struct MergeReport;

// The main window: the toolbar and search box at the top, the active group's notes in the
// middle, the status line at the bottom, the main menu and the tray icon.
class TQuilloryMF : public QMainWindow {
    Q_OBJECT

public:
    explicit TQuilloryMF(QWidget* parent = nullptr);
    ~TQuilloryMF() override;

    // Start-up and settings.
    void ReadSettings();
    void WriteSettings();
    void CheckDefault();
    void EnsureGroupFolders();

    // The note list and its search.
    // Reloads Notes from the active group's index and refreshes the list. With
    // IgnoreSearchActive the search box is emptied and every note is listed.
    void FillTListView(bool IgnoreSearchActive);
    void HandleComponentsWidth();

    // Changes another program made to the store.
    enum class StoreChange { None, Groups, Notes };
    // Reloads what another program changed: the groups, when the root index changed, with the
    // active group kept by its name; the active group's notes, with the search and the
    // selection kept on the same notes. Tells what it reloaded.
    StoreChange followStoreChanges();
    // Reloads the active group's notes; a search runs again over them and the selection stays
    // on the same notes.
    void reloadNotesKeepingView();
    // For a command that changes the store: reloads the root index and the active group's
    // index when another program changed them. When what the user chose is no longer all
    // there then (stillChosen), tells the user and returns false: the command does nothing,
    // and the user repeats it on what the list now shows.
    bool stillChosenAfterReload(const std::function<bool()>& stillChosen);
    // Runs a command's work on the lists as the disk holds them: another program may change an
    // index at any time, a sync engine every few hundred milliseconds. As long as what the user
    // chose is still there, the work runs on the reloaded lists, and runs again when an index
    // changes under its write (FileChanged); it must then have changed nothing. Returns whether
    // the work was done.
    bool onFreshLists(const std::function<bool()>& stillChosen, const std::function<void()>& work);
    // Whether the list still selects the chosen notes, and nothing else, after a reload.
    std::function<bool()> selectionStays(const SelectedNotes& chosen) const;

    // Groups.
    // Reloads Groups from the root index and rebuilds the Groups drop-down and the status line.
    void FillGroupMenu();
    void GroupMenuClick(QAction* sender);
    void AddGroup();
    void RemoveGroup();

    // Notes.
    // Opens the editor for a new note.
    void AddNotes();
    // Opens the editor on the selected note when exactly one row is selected.
    void ViewNote();
    // Offers the text of an editor that the program's last run left unsaved (its draft), once
    // the window is on screen at start-up.
    void OfferDraft();
    // Deletes the selected notes after asking once.
    void DeleteNote();
    // Moves the selected notes into the group whose position the entry carries as its data.
    void MoveToGroupClick(QAction* sender);
    // Prepares the list's pop-up menu before it opens.
    void pm3Popup();

    // The tray and the ways out.
    // The tray's "Add Note" and "Add from Clipboard": nothing while an editor is open.
    void AddNote2Click();
    void AddfromClipboardd1Click();
    void trycn1Click();
    void ShowWindow1Click();
    // A later start of the program asked this one to come forward.
    void WMApp();
    // Brings the window back from the tray in its last normal or maximized state.
    void RestoreWindow();
    // "Quit", "Exit" and the tray's "Exit": writes the settings and ends the program, past the
    // close handling of the main window and of an open editor.
    void ExitCommand();
    // A termination signal or the end of the desktop session: saves an open editor's unsaved
    // note without asking, then ends as ExitCommand does. No one is there to answer, so a
    // failure goes to standard error and the program ends all the same.
    void endOnTermination();
    void AboutQuillory1Click();
    void Preferences1Click();
    // The window of deleted notes, where they are restored or removed for good.
    void DeletedNotes1Click();
    // Undo and Redo: the newest store command of this run taken back, or done again; in the
    // search box, its typing.
    void Undo1Click();
    void Redo1Click();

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
    TextSearchMode* btn12TextMode = nullptr; // the search box's "titles and text"
    QWidget* pnl2 = nullptr;
    QTableView* lv1 = nullptr;
    NoteListModel* lv1Model = nullptr;
    QLabel* pnl3 = nullptr;
    QLabel* searchStatus = nullptr; // beside the status line: what the text search does
    QMenu* pm1 = nullptr;           // Groups drop-down
    QMenu* pm2 = nullptr;           // tray menu, without a parent
    QMenu* pm3 = nullptr;           // the list's pop-up menu
    QMenu* MovetoGroup1 = nullptr;
    QAction* View1 = nullptr;
    QAction* Delete1 = nullptr;
    // The commands the toolbar and the main menu share, each one action: the menu shows its
    // text and shortcut, the toolbar its icon text, and the pop-up menus' own entries run it.
    QAction* Addnote1 = nullptr;
    QAction* Viewnote1 = nullptr;
    QAction* Deletenote1 = nullptr;
    QAction* Addanewgroup1 = nullptr;
    QAction* Removegroup1 = nullptr;
    QAction* DeletedNotes1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;       // the main menu's Edit, whose captions follow the undo history
    QAction* groupsKey = nullptr; // Ctrl+G and the toolbar's Groups: the Groups drop-down
    QSystemTrayIcon* trycn1 = nullptr;
    StoreWatcher* storeWatcher = nullptr;
    ConflictSearch* conflictSearch = nullptr;
    ConflictMerger* conflictMerger = nullptr;
    QLabel* mergeProgress = nullptr; // inside the status line, while a long merge runs

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's commands and their keys, before anything shows them.
    void buildActions();
    void buildLayout();
    void buildMainMenu();
    void buildPopupMenus();
    void buildTray();
    void openGroupsDropDown();
    // Opens Move to Group on its own, under the list's current row, for the selected notes.
    void openMoveToGroup();
    // Opens the page in the user's browser; says so, naming the address, when none opens.
    void openWebPage(const QUrl& address);
    // A toolbar button that runs the command and shows its icon text and enabled state.
    QToolButton* addToolButton(QAction* command, int image);
    // A slot that runs a command of this window through runCommand.
    std::function<void()> command(void (TQuilloryMF::*method)());
    // Runs a command through the error guard. A command that found an index changed by
    // another program when it came to write it ends with the list reloaded and the user told.
    void runCommand(const std::function<void()>& body);
    void tellReloaded(StoreChange change);
    // The watcher's news, taken when no command or dialog runs, else a little later.
    void storeChanged();
    void watchStore();
    // What a sync engine leaves in the store when two computers changed it while apart: the
    // look, the merge and the news of both.
    void buildConflictMerging();
    // A change in the store's folders: once the store is quiet, the conflict copies of what
    // changed are looked for and merged, and only then does the list show the change, so that
    // nothing the user made leaves it while the engine swaps versions.
    void lookWhereChanged(const QStringList& folders);
    // Merges what the look found into the store, beside the window, when no command works
    // through its notes.
    void mergeFound(const FoundCopies& found);
    // Follows what changed and tells once what deserves a word, when no dialog is open.
    void mergeDone(const MergeReport& report);
    void showMergeProgress();
    void tellMergeNews();
    void rebuildGroupMenu();

    void FormCreate();
    void FormShow();
    void FormResize();
    void sendToTray();
    bool lv1KeyDown(int key, Qt::KeyboardModifiers shift);
    void lv1MouseDown(Qt::MouseButton button);
    void btn12Change();
    void btn12RightButtonClick();
    // Ctrl+Shift+F: the search box switches between "titles" and "titles and text".
    void buildTextSearchKey();
    void switchSearchMode();
    void setSearchButtonImage(int index);
    void showSearchButtonWords();
    // Refreshes the list from Notes as it stands, which a command has just written to the
    // index, as FillTListView does once it has read the index.
    void showLoadedNotes(bool IgnoreSearchActive);
    void setListCount();
    void showStatusLine();
    QList<int> selectedRowsTopFirst() const;
    // The display numbers of the selected rows, top row first: how store commands take notes.
    QList<int> selectedNumbersTopFirst() const;
    void deleteSelectedNotes();
    void moveSelectedNotes(const QString& target);
    // After a delete or a move: the list without the notes that went, the notes left selected
    // and, when some were left, the report of why.
    void showRemovalOutcome(const QList<RemovalOutcome::Left>& left, const QString& report);
    // Runs the newest step of Undo or Redo and shows where the notes are now.
    void runUndoStep(bool redo);
    void showReversalOutcome(const ReversalOutcome& outcome);
    // Undo and Redo named after what they would run, disabled when there is nothing.
    void showUndoSteps();
    // How an editor over this window saves into its lists.
    EditorHost editorHost();
    void runEditor(TForm2& editor);

    bool m_shown = false;
    bool m_painted = false;
    QTimer* m_followLater = nullptr; // storeChanged again, once the dialog in the way is gone
    QStringList m_mergeNews;         // what the merges have to tell, once no dialog is open
    QString m_mergeFailure;          // why the last merge could not begin, told the same way
    // The store commands of this run that Undo takes back and Redo does again.
    UndoHistory m_undoHistory;
};
