#pragma once

#include "platform/filestamp.h"

#include <QString>

// The note an editor holds, as the store knows it. A save updates it step by step, also when a
// later step fails, so that a save run again (after another program changed the index under it)
// goes on from what the first one wrote.
struct EditedNote {
    // The row of the note, as the index lists it: the viewed note, or the new note once saved;
    // an empty id before. Saves find the note by it, wherever a reload has put its row; a row
    // of that id with another title is another program's note.
    QString id;
    QString title;
    // The body file as it was loaded or last saved: a save finds by it whether another program
    // replaced the body meanwhile.
    FileStamp bodyStamp;
    // The title of the note that a save made of another program's version of the body; the
    // editor clears it once it has told so.
    QString keptBodyTitle;
};

enum class SavedAs {
    Rewritten, // the listed note took the title and body
    Added,     // a new note was appended to the group
};

// What a save that rewrote a listed note replaced: what its undo needs to bring it back.
struct ReplacedText {
    QString group;
    QString id;
    QString title;       // the title the save wrote
    quint64 written = 0; // the content digest of the body it wrote
    QString earlierTitle;
    // The entry among the note's versions that holds the body before the save; empty where the
    // save wrote the text the body held, or there was no body before (hadBody).
    QString earlierVersion;
    bool hadBody = false;

    // Whether the save changed the note at all.
    bool changedNote() const {
        return title != earlierTitle || !earlierVersion.isEmpty() || !hadBody;
    }
};

// Replaces the body of the listed note id of group with text, keeping the text it replaces as a
// version titled title, as a save does: bodyStamp is the body as last read (FileChanged when
// another program changed it since) and becomes the stamp of the body written. Gives what was
// replaced, its title being title; the caller lists the new title and prunes the versions.
ReplacedText rewriteBody(const QString& group, const QString& id, const QString& title,
                         const QString& text, FileStamp& bodyStamp);

// Saves title and body into the group, which must still be the active group: rewrites the
// listed note, or appends a new note when none is listed (a new note, or one another program
// removed meanwhile). Another program's version of the body, written while the editor held it,
// is first kept as a note of its own. Throws a Failure when a file cannot be written, and
// FileChanged when another program changed the index since it was read: then nothing of the
// save is listed, and it may run again on the lists read afresh. A rewrite tells replaced, when
// given, what it replaced.
SavedAs saveNote(const QString& group, const QString& title, const QString& body, EditedNote& note,
                 ReplacedText* replaced = nullptr);
