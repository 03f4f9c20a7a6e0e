#pragma once

#include "platform/heldlock.h"
#include "platform/latestjob.h"
#include "ui/editor/bodylines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class TForm2;

// How soon the draft follows the typing.
struct DraftTiming {
    int afterTypingMs = 2000;  // once typing has stopped this long
    int whileTypingMs = 10000; // and at least this often while it goes on
    bool enabled = true;
};
// Tests and the benchmark choose other timings; the program keeps the defaults.
void setDraftTiming(const DraftTiming& timing);

// While it lives, the next editor created shows this text in place of its note's, as typed,
// and takes over the draft file the text came from.
class RestoreInNextEditor {
public:
    RestoreInNextEditor(const QString& title, const QString& body);
    ~RestoreInNextEditor();
    RestoreInNextEditor(const RestoreInNextEditor&) = delete;
    RestoreInNextEditor& operator=(const RestoreInNextEditor&) = delete;
};

// Keeps an editor's unsaved text in the draft file while it differs from the stored note. This
// thread only takes a shared copy of the body's lines (BodyLines); joining them, the comparison
// with the stored note, the encoding and the write run on a thread of their own, so typing
// never waits for a copy of a large body or for the disk. A draft that cannot be written is said
// once in the editor's status, and typing goes on.
class DraftKeeper : public QObject {
    Q_OBJECT

public:
    explicit DraftKeeper(TForm2* editor);
    // An editor that ends without closing (the program ends with it) leaves its draft up to
    // date on disk.
    ~DraftKeeper() override;

    // The editor is on screen with the stored note, or empty for a new one: what the typed
    // text is compared with. The text to restore, if any, is put in now.
    void begin();
    // The editor's note was saved with this title and body.
    void noteStored(const QString& title, const QString& body);
    // The editor closed: its text is saved or given up, and its draft is deleted.
    void discard();
    // Takes the text now, in place of the next timer (unless the editor has closed), and waits
    // until the draft file is as the editor asks.
    void writeNow();

private:
    // The stored note's body. Its text and digest are made by the writing thread once a write
    // needs them, while this thread only ever replaces the whole record.
    struct StoredBody {
        BodyLines::Lines lines;
        std::optional<QString> text;
        QByteArray digest;

        const QString& joined();
    };

    void textChanged();
    void typingPaused();
    void setStored(const QString& title, StoredBody body);
    void takeText();
    void removeDraft();
    void writerFinished(const QString& failure);

    TForm2* m_editor;
    BodyLines m_lines;
    QString m_group;
    QString m_noteId;
    QString m_storedTitle;
    std::shared_ptr<StoredBody> m_storedBody;
    std::optional<std::pair<QString, QString>> m_restore; // title and body
    bool m_changed = false;                               // typed since the text was last taken
    bool m_onDisk = false;                                // a draft of this editor may be on disk
    bool m_discarded = false;
    QElapsedTimer m_lastChange;
    QTimer m_afterTyping;
    QTimer m_whileTyping;
    // The lock of the draft on disk, so that another Quillory's start leaves it alone; only the
    // writing thread touches it.
    std::shared_ptr<HeldLock> m_lock = std::make_shared<HeldLock>();
    LatestJob m_writer;
};
