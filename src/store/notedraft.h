#pragma once

#include "platform/heldlock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What an editor holds of a note that is not saved yet, kept in one file beside the settings
// file (never in the notes folder, which a sync engine may carry to other computers), so that a
// crash or a power cut loses seconds of typing, not the session.
struct NoteDraft {
    QString group;               // the note's group
    QString noteId;              // empty for a note that was never saved
    QString storedTitle;         // the note as stored when the draft began: its title
    QByteArray storedBodyDigest; // and textDigest() of its body as the editor held it
    QString title;               // the typed title
    QString body;                // the typed body, lines parted by "\n"
    QDateTime edited;            // when the text was taken from the editor

    bool operator==(const NoteDraft& other) const;
};

// A digest of a text's UTF-16 units, to tell later whether a stored note is still the same.
QByteArray textDigest(const QString& text);

// Replaces the draft file whole and safely. The text is kept as the UTF-16 units the editor
// holds, so every character comes back exactly; a digest of the whole file at its end shows a
// file that is cut short or damaged. The draft written is locked while the lock given back lives
// (see HeldLock): the editor that keeps it is still at work. Throws a Failure naming the file.
HeldLock writeNoteDraft(const QString& path, const NoteDraft& draft);

// What lies at the draft file's path.
struct FoundDraft {
    enum class Kind {
        None,     // nothing
        Whole,    // a draft this program wrote whole: draft holds it
        NotWhole, // anything else (cut short, damaged, another program's file, a folder, a
                  // link): problem says what
    };
    Kind kind = Kind::None;
    NoteDraft draft;
    QString problem;
};
// What lies at the draft file's path. A file larger than a draft of the editor's text can be
// is NotWhole from its first bytes, never read whole.
FoundDraft readNoteDraft(const QString& path);

// Puts what stands at the draft file's path (a damaged draft, a folder) aside beside it, under
// a name that says what it is: "Quillory.damaged.draft", or "Quillory.damaged 2.draft" and so
// on where that is taken, so that the next draft does not replace it. Gives the new path, in
// the form of path. Throws a Failure naming the file.
QString setDraftAside(const QString& path);

// Deletes the draft file; nothing there is no failure. Only a plain file is deleted: whatever
// else stands there is left and reported. Throws a Failure naming the file.
void removeNoteDraft(const QString& path);
