/*
 * Carries an editor's unsaved title and body into a draft file on a writing thread, and deletes
 * that file once the text is stored or given up. begin() sets what the typed text is compared
 * with; after that textChanged() only notes the time and starts timers, and takeText() gathers a
 * snapshot for m_writer. Removals go through the same writer as the writes. The jobs share
 * m_storedBody and m_lock with the keeper and hold them alive while they run.
 */
#include "ui/editor/draftkeeper.h"

#include "platform/failure.h"
#include "platform/prompts.h"
#include "settings/settings.h"
#include "store/notedraft.h"
#include "store/state.h"
#include "ui/editor/editorshow.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {
DraftTiming& timing() {
    static DraftTiming chosen;
    return chosen;
}

// The title and body RestoreInNextEditor holds for the next editor.
std::optional<std::pair<QString, QString>>& pendingRestore() {
    static std::optional<std::pair<QString, QString>> pending;
    return pending;
}
} // namespace

void setDraftTiming(const DraftTiming& chosen) {
    timing() = chosen;
}

RestoreInNextEditor::RestoreInNextEditor(const QString& title, const QString& body) {
    pendingRestore() = std::make_pair(title, body);
}

RestoreInNextEditor::~RestoreInNextEditor() {
    pendingRestore().reset();
}

const QString& DraftKeeper::StoredBody::joined() {
    if (!text)
        text = BodyLines::join(lines);
    return *text;
}

DraftKeeper::DraftKeeper(TForm2* editor)
    : m_editor(editor), m_lines(editor->RichEdit1->document()),
      m_storedBody(std::make_shared<StoredBody>()) {
    m_afterTyping.setSingleShot(true);
    m_whileTyping.setSingleShot(true);
    // Read once here, so a later setDraftTiming() leaves this editor's interval alone, whereas
    // afterTypingMs is looked up at each start.
    m_whileTyping.setInterval(timing().whileTypingMs);
    connect(&m_afterTyping, &QTimer::timeout, this, &DraftKeeper::typingPaused);
    connect(&m_whileTyping, &QTimer::timeout, this, &DraftKeeper::takeText);
    if (timing().enabled) {
        connect(editor->edt1, &QLineEdit::textChanged, this, &DraftKeeper::textChanged);
        connect(editor->RichEdit1, &QPlainTextEdit::textChanged, this, &DraftKeeper::textChanged);
    }
    // Emitted on the writing thread, taken on this one.
    connect(&m_writer, &LatestJob::finished, this, &DraftKeeper::writerFinished);
    if (pendingRestore()) {
        // The swap empties the pending text, so a second editor gets none. The text came from a
        // draft file, which a save or close must delete even if this editor never writes one.
        m_restore.swap(pendingRestore());
        m_onDisk = true;
    }
}

DraftKeeper::~DraftKeeper() {
    if (m_changed && !m_discarded)
        takeText();
    // m_writer's end runs the write still queued.
}

void DraftKeeper::begin() {
    if (timing().enabled) {
        m_group = Groups.value(ActiveGroup);
        m_noteId = m_editor->note.id;
        m_lines.reload();
        // Taken before the restored text goes in, so that the restored text is compared with the
        // stored note and not with itself.
        setStored(m_editor->edt1->text(), StoredBody{m_lines.lines(), {}, {}});
    }
    if (!m_restore)
        return;
    m_editor->edt1->setText(m_restore->first);
    // One edit that Undo takes back to the stored note.
    QTextCursor all(m_editor->RichEdit1->document());
    all.select(QTextCursor::Document);
    all.insertText(m_restore->second);
    m_restore.reset();
}

void DraftKeeper::noteStored(const QString& title, const QString& body) {
    m_group = Groups.value(ActiveGroup);
    m_noteId = m_editor->note.id;
    // A new record replaces the old one, as a job still running keeps the one it captured. The
    // text is given whole, so joined() has no lines to join.
    setStored(title, StoredBody{{}, body, {}});
    m_changed = false;
    m_afterTyping.stop();
    m_whileTyping.stop();
    removeDraft();
}

void DraftKeeper::discard() {
    m_discarded = true;
    m_changed = false;
    // takeText() does not look at m_discarded: a timer left running would write the draft anew
    // after its removal.
    m_afterTyping.stop();
    m_whileTyping.stop();
    removeDraft();
}

void DraftKeeper::writeNow() {
    if (!m_discarded)
        takeText();
    m_writer.waitUntilIdle();
}

void DraftKeeper::textChanged() {
    if (!EditorOpen || m_discarded)
        return;
    m_changed = true;
    // Restarting a timer at every key costs more than reading the clock.
    m_lastChange.start();
    if (!m_afterTyping.isActive())
        m_afterTyping.start(timing().afterTypingMs);
    if (!m_whileTyping.isActive())
        m_whileTyping.start();
}

// Later keys do not restart the timer, so the wait is corrected here: with 2000 ms and keys at 0
// and 1500, it fires at 2000, finds 500 elapsed and starts again for the 1500 left.
void DraftKeeper::typingPaused() {
    const qint64 left = timing().afterTypingMs - m_lastChange.elapsed();
    if (left > 0)
        m_afterTyping.start(int(left));
    else
        takeText();
}

void DraftKeeper::setStored(const QString& title, StoredBody body) {
    m_storedTitle = title;
    m_storedBody = std::make_shared<StoredBody>(std::move(body));
}

void DraftKeeper::takeText() {
    m_changed = false;
    m_afterTyping.stop();
    m_whileTyping.stop();
    NoteDraft draft;
    draft.group = m_group;
    draft.noteId = m_noteId;
    draft.storedTitle = m_storedTitle;
    draft.title = m_editor->edt1->text();
    draft.edited = QDateTime::currentDateTimeUtc();
    // Set before the job has run, so that a removal asked for meanwhile is still submitted.
    m_onDisk = true;
    m_writer.submit([path = noteDraftPath(), draft = std::move(draft), lines = m_lines.lines(),
                     stored = m_storedBody, lock = m_lock]() mutable {
        draft.body = BodyLines::join(lines);
        if (draft.title == draft.storedTitle && draft.body == stored->joined()) {
            removeNoteDraft(path);
            lock->release();
            return;
        }
        // An empty digest means not yet worked out; it is made once for a stored body and reused
        // by later drafts.
        if (stored->digest.isEmpty())
            stored->digest = textDigest(stored->joined());
        draft.storedBodyDigest = stored->digest;
        try {
            *lock = writeNoteDraft(path, draft);
        } catch (const Failure& failure) {
            throw Failure(QStringLiteral("The unsaved text is not kept as a draft. ") +
                          errorBoxText(failure.text()));
        }
    });
}

void DraftKeeper::removeDraft() {
    if (!m_onDisk)
        return;
    m_onDisk = false;
    m_writer.submit([path = noteDraftPath(), lock = m_lock] {
        // The file goes first, while the lock still keeps another start away from it.
        removeNoteDraft(path);
        lock->release();
    });
}

void DraftKeeper::writerFinished(const QString& failure) {
    // Said in the editor's status rather than a box, so that typing goes on uninterrupted;
    // cleared by the next write that works.
    m_editor->draftStatus->setText(errorBoxText(failure));
}
