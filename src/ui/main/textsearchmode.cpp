#include "ui/main/textsearchmode.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/uppercase.h"
#include "settings/settings.h"
#include "store/bodytexts.h"
#include "store/paths.h"
#include "store/state.h"
#include "ui/main/imagelist.h"
#include "ui/main/longwork.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <iterator>

namespace {
// How often the rows found are taken into the list.
constexpr int kTakeMs = 30;
// A search that runs longer shows that it is still at work.
constexpr qint64 kBusyAfterMs = 300;

QString textAndTitlesCaption() {
    return QStringLiteral("Search titles and text");
}

// The folder beside the settings that holds what the search keeps of each group's bodies:
// outside the notes folder, so that no sync engine carries it to another computer.
QString searchCacheFolder() {
    return QFileInfo(settingsFilePath()).dir().filePath(QStringLiteral("Quillory.searchcache"));
}

// "no notes", "1 note", "3 notes".
QString notesCount(qsizetype count) {
    if (count == 0)
        return QStringLiteral("no notes");
    return count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
}

// The folder of the active group's bodies. A group whose folder cannot be used (its name is
// no folder name, or the folder is a link) has no body that can be read: its titles are still
// searched.
QString activeGroupFolder() {
    try {
        return nativePath(groupFolderPath(ActiveGroupName()));
    } catch (const Failure&) {
        return {};
    }
}
} // namespace

TextSearchMode::TextSearchMode(QLineEdit* box, QTableView* list, QLabel* status,
                               std::function<void()> showRows)
    : QObject(box), m_box(box), m_list(list), m_status(status), m_showRows(std::move(showRows)),
      m_image(new QAction(textSearchImage(), QStringLiteral("Titles and text"), this)),
      m_entry(new QAction(textAndTitlesCaption(), this)), m_titlesCaption(box->placeholderText()),
      m_search(searchCacheFolder()) {
    m_image->setToolTip(QStringLiteral("Searching titles and text: click or press Ctrl+Shift+F "
                                       "to search titles only"));
    m_entry->setCheckable(true);
    m_entry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_box->setToolTip(QStringLiteral("Ctrl+Shift+F searches the text of the notes too"));
    // Rows found are taken as soon as they come; the timer takes the progress between them.
    m_search.setOnFound([this] {
        QMetaObject::invokeMethod(this, &TextSearchMode::takeFound, Qt::QueuedConnection);
    });
    // The bodies are made ready only while the window waits for the user: a command, a save
    // or a keystroke never shares the disk with that work.
    const QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance(thread());
    connect(events, &QAbstractEventDispatcher::awake, this, [this] { m_search.hold(true); });
    connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // The notes are numbered here, where the worker cannot read them: once for each
        // write of the cache file, while nobody waits.
        if (m_listShown && m_search.needsNotes())
            m_search.giveNotes(activeGroupFolder(), noteNumbers(Notes));
        m_search.hold(false);
    });
    m_poll.setInterval(kTakeMs);
    connect(&m_poll, &QTimer::timeout, this, &TextSearchMode::takeFound);
}

void TextSearchMode::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    if (!on)
        stop();
    const QString caption = on ? textAndTitlesCaption() : m_titlesCaption;
    m_box->setPlaceholderText(caption);
    m_box->setAccessibleName(caption);
    m_box->setToolTip(on ? QStringLiteral("Ctrl+Shift+F searches the titles only")
                         : QStringLiteral("Ctrl+Shift+F searches the text of the notes too"));
    m_entry->setChecked(on);
    if (on)
        m_box->addAction(m_image, QLineEdit::LeadingPosition);
    else
        m_box->removeAction(m_image);
    // The image takes room at the left end: the text is laid out again, from its start, so
    // that none of it stays scrolled out of sight.
    const int cursor = m_box->cursorPosition();
    m_box->home(false);
    m_box->setCursorPosition(cursor);
    if (!on)
        clearStatus();
}

void TextSearchMode::listShown() {
    m_listShown = true;
    prepare();
}

void TextSearchMode::prepare() {
    if (m_listShown)
        m_search.prepare(activeGroupFolder());
}

void TextSearchMode::clearStatus() {
    m_status->clear();
}

void TextSearchMode::start(const QString& text, const SelectedNotes& marked) {
    ShownNotes = NArray::results(&Notes, {});
    // Marked notes that the search before had not found yet are still to come.
    SelectedNotes toCome = marked;
    if (isRunning())
        toCome.include(m_marked);
    m_marked = toCome.relocated();
    m_search.start(activeGroupFolder(), Notes, upperCaseCharwise(text));
    m_started.start();
    m_poll.start();
    m_status->setText(QStringLiteral("Searching the text"));
}

void TextSearchMode::stop() {
    m_search.stop();
    m_poll.stop();
    m_marked = {};
    showBusy(false);
}

void TextSearchMode::selectWhenFound(const SelectedNotes& notes) {
    if (isRunning())
        m_marked.include(notes.relocated());
}

void TextSearchMode::takeFound() {
    // A command that works through the listed notes counts on the rows as they are: the rows
    // found meanwhile wait until it is done.
    if (LongWork::putOff(this, [this] {
            if (isRunning())
                m_poll.start();
            takeFound();
        })) {
        m_poll.stop();
        return;
    }
    if (!isRunning()) {
        m_poll.stop();
        return;
    }
    const TextSearch::Found found = m_search.take();
    if (!found.positions.isEmpty()) {
        // The rows found before stay where they are in the list, whose top shows the newest;
        // the older notes found now come below them.
        QList<int> positions;
        positions.reserve(found.positions.size() + ShownNotes.size());
        std::copy(found.positions.crbegin(), found.positions.crend(),
                  std::back_inserter(positions));
        if (ShownNotes.isResults()) {
            for (qsizetype row = 0; row < ShownNotes.size(); ++row)
                positions.append(ShownNotes.position(row));
        }
        ShownNotes = NArray::results(&Notes, std::move(positions));
        SearchActive = true;
        m_showRows();
        selectArrived(m_list, m_marked, found.positions);
    }
    if (found.finished) {
        stop();
        showEnd(found);
    } else {
        showBusy(m_started.elapsed() >= kBusyAfterMs);
        showProgress(found);
    }
}

void TextSearchMode::showProgress(const TextSearch::Found& found) {
    if (m_started.elapsed() >= kBusyAfterMs && found.total > 0)
        m_status->setText(QStringLiteral("Searching the text: %1 of %2")
                              .arg(found.looked)
                              .arg(notesCount(found.total)));
}

void TextSearchMode::showEnd(const TextSearch::Found& found) {
    QString text = notesCount(ShownNotes.size()) + QStringLiteral(" found");
    text[0] = text[0].toUpper();
    if (found.tooLarge > 0)
        text += QStringLiteral("; %1 too large to search").arg(notesCount(found.tooLarge));
    m_status->setText(text);
}

void TextSearchMode::showBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        m_list->viewport()->setCursor(Qt::BusyCursor);
    else
        m_list->viewport()->unsetCursor();
}
