#pragma once

#include "store/versions.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The earlier versions of the note in the editor, newest first, a read-only look at the one
// chosen, and Restore, which ends the dialog with that version's text for the editor to take.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    HistoryDialog(QWidget* editor, QList<NoteVersion> versions);

    // The text of the version restored, once the dialog is accepted.
    QString restoredText() const { return m_text; }

    QListWidget* versionList = nullptr;
    QPlainTextEdit* preview = nullptr;
    QPushButton* restoreButton = nullptr;
    QPushButton* closeButton = nullptr;

private:
    void showVersion(int row);

    QList<NoteVersion> m_versions;
    QString m_text;
};
