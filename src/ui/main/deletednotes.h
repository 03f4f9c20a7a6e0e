#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TrashListModel;
struct TrashEntry;

// The window of deleted notes: the trash listed newest first with each note's title, group and
// time of deletion, a look at the selected note's text, and the commands that bring notes back
// or remove them for good. Enter restores the selected notes, which removes nothing; Del in
// the list removes them for good after a question, as does Empty Trash for all of them.
class DeletedNotes : public QDialog {
    Q_OBJECT

public:
    // restored runs after notes came back, for the main window to show them.
    DeletedNotes(QWidget* parent, std::function<void()> restored);

    QTableView* list = nullptr;
    QPlainTextEdit* preview = nullptr;
    QLabel* status = nullptr; // what the last command did
    QPushButton* restoreButton = nullptr;
    QPushButton* emptyButton = nullptr;
    QPushButton* closeButton = nullptr;

    // The look at a note reads no more than this of its file.
    static constexpr qint64 kPreviewBytes = 65536;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreSelected();
    void removeSelected();
    void emptyTrash();
    void showSelected();
    void reload(int currentRow);
    QList<TrashEntry> selectedEntries() const;
    void remove(const QList<TrashEntry>& entries, const QString& question);

    TrashListModel* m_model = nullptr;
    std::function<void()> m_restored;
};
