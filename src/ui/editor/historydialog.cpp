/*
 * Lists a note's kept versions beside a read-only preview and lets one be chosen to restore. The
 * constructor fills the list and selects its first row, which runs showVersion(), as each later
 * change of row does. showVersion() reads the text into m_text and enables Restore only once the
 * read has gone through, so restoredText() gives the text the preview was last filled with.
 * Nothing is written here; the caller takes the text.
 */
#include "ui/editor/historydialog.h"

#include "platform/buttonenter.h"
#include "platform/guard.h"
#include "platform/taskbar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
QString rowText(const NoteVersion& version) {
    const QString when =
        version.kept.toLocalTime().toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss"));
    return version.title.isEmpty() ? when : when + QStringLiteral("   ") + version.title;
}
} // namespace

HistoryDialog::HistoryDialog(QWidget* editor, QList<NoteVersion> versions)
    : QDialog(editor), m_versions(std::move(versions)) {
    setWindowTitle(QStringLiteral("History - Quillory"));
    // No minimize button: a modal dialog kept off the taskbar would have no way back.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    keepOffTaskbar(this);
    resize(720, 460);

    auto* listLabel = new QLabel(QStringLiteral("&Earlier versions:"), this);
    versionList = new QListWidget(this);
    listLabel->setBuddy(versionList);
    // Rows are added in the order of m_versions, because showVersion() uses the row number as the
    // index into that list.
    for (const NoteVersion& version : std::as_const(m_versions)) {
        auto* row = new QListWidgetItem(rowText(version), versionList);
        row->setToolTip(version.fault);
    }
    auto* previewLabel = new QLabel(QStringLiteral("&Text:"), this);
    preview = new QPlainTextEdit(this);
    preview->setReadOnly(true);
    // Tab moves on to the next control instead of staying in the text, so the buttons can be
    // reached by keyboard.
    preview->setTabChangesFocus(true);
    preview->setPlaceholderText(QStringLiteral("No earlier version of this note is kept."));
    previewLabel->setBuddy(preview);

    restoreButton = new QPushButton(QStringLiteral("&Restore"), this);
    restoreButton->setDefault(true);
    restoreButton->setEnabled(false);
    closeButton = new QPushButton(QStringLiteral("Close"), this);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(versionList, 1);
    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(previewLabel);
    previewColumn->addWidget(preview, 1);
    auto* panes = new QHBoxLayout;
    panes->addLayout(listColumn, 2);
    panes->addLayout(previewColumn, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(restoreButton);
    buttons->addWidget(closeButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(panes, 1);
    all->addLayout(buttons);

    connect(versionList, &QListWidget::currentRowChanged, this, &HistoryDialog::showVersion);
    connect(restoreButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    letFocusedButtonsTakeEnter();

    versionList->setFocus();
    // Selected only after the connections are made, so that the signal fills the preview. With no
    // versions no row is chosen, Restore stays disabled and the placeholder shows.
    if (!m_versions.isEmpty())
        versionList->setCurrentRow(0);
}

void HistoryDialog::showVersion(int row) {
    // Everything is emptied before the read. If the read fails, no text of the row shown before is
    // left to be restored under the new one.
    preview->clear();
    m_text.clear();
    restoreButton->setEnabled(false);
    // The list reports row -1 when no row is current.
    if (row < 0 || row >= m_versions.size())
        return;
    guarded(this, [&] {
        m_text = ReadVersion(m_versions.at(row));
        preview->setPlainText(m_text);
        restoreButton->setEnabled(true);
    });
}
