#pragma once

#include "store/textsearch.h"
#include "ui/main/selectednotes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QTableView;

// The search box's second way of searching, "titles and text": the notes whose title or body
// holds the text. The box shows which way is in force by its placeholder, an image at its left
// end and its accessible name. The bodies are read by a TextSearch on its worker thread; the
// rows it finds come into ShownNotes as search-result rows, newest first, while it goes on.
class TextSearchMode : public QObject {
    Q_OBJECT

public:
    // box is the search box, list the note list over ShownNotes and status the label that says
    // what a search of the text does; showRows brings the list up to date after ShownNotes
    // changed.
    TextSearchMode(QLineEdit* box, QTableView* list, QLabel* status,
                   std::function<void()> showRows);

    bool isOn() const { return m_on; }
    // Switches the box between "titles" (off) and "titles and text" (on). Switching off ends
    // the text search under way.
    void setOn(bool on);
    // The image at the box's left end while the mode is on.
    QAction* image() const { return m_image; }
    // The menu entry that switches the mode, checked while it is on; it holds the shortcut.
    QAction* entry() const { return m_entry; }

    // The list has been painted for the first time: from now on the bodies of the group
    // listed are made ready for a search in the background.
    void listShown();
    // The list shows the active group's notes afresh.
    void prepare();
    // Says nothing more about the last search: the box is empty.
    void clearStatus();

    // Ends the search under way and starts looking for text in Notes, the notes of the active
    // group: ShownNotes becomes an empty result, which fills as notes are found. Of the marked
    // notes, and of those marked for the search before that it had not found yet, those found
    // are selected as they come.
    void start(const QString& text, const SelectedNotes& marked);
    // Ends the search under way; the rows found so far stay.
    void stop();
    // While a search runs: selects the notes as well as it finds them. For a list reloaded
    // under a selection, which the search started afresh could not see.
    void selectWhenFound(const SelectedNotes& notes);
    // A search has started and not all it will find is in ShownNotes yet.
    bool isRunning() const { return m_search.isRunning(); }
    // The bodies of the group listed are being made ready for a search in the background.
    bool isPreparing() const { return m_search.isPreparing(); }

private:
    void takeFound();
    void showBusy(bool busy);
    void showProgress(const TextSearch::Found& found);
    void showEnd(const TextSearch::Found& found);

    QLineEdit* m_box;
    QTableView* m_list;
    QLabel* m_status;
    std::function<void()> m_showRows;
    QAction* m_image;
    QAction* m_entry;
    const QString m_titlesCaption;
    bool m_on = false;
    bool m_listShown = false;
    TextSearch m_search;
    SelectedNotes m_marked;
    QTimer m_poll;
    QElapsedTimer m_started;
    bool m_busy = false;
};
