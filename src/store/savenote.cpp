#include "store/savenote.h"

#include "platform/contentdigest.h"
#include "platform/failure.h"
#include "platform/programfolder.h"
#include "platform/stampedfile.h"
#include "store/bodiesthenindex.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/state.h"
#include "store/sync/conflicttitle.h"
#include "store/versions.h"

#include <QDateTime>

namespace {
// The editor's bodies are synced one by one, and a body that did not reach the index goes
// again, also when another program changed the index: the save then runs again on the fresh
// lists and takes the same id.
constexpr NewBodyRules kTypedBody{true, false, true, WhenCutShort::Listed};
// Another program's version of a body: a file that has since appeared at the id chosen for it
// is someone else's, and stays.
constexpr NewBodyRules kOtherBody{true, true, true, WhenCutShort::Listed};

// Where the note is listed in Notes, or -1.
int positionOf(const EditedNote& note) {
    if (note.id.isEmpty())
        return -1;
    // Where the note was listed when the editor opened or last saved, unless a reload moved it.
    const int likely = ViewMode && CurrentNumber >= 1 && CurrentNumber <= ShownNotes.size()
                           ? NotePosition(CurrentNumber)
                           : int(Notes.size()) - 1;
    const auto isTheNote = [&note](int position) {
        return Notes.id(position) == note.id && Notes.title(position) == note.title;
    };
    if (likely >= 0 && likely < Notes.size() && isTheNote(likely))
        return likely;
    for (int position = int(Notes.size()) - 1; position >= 0; --position) {
        if (isTheNote(position))
            return position;
    }
    return -1;
}

quint64 digestOf(const QByteArray& bytes) {
    ContentDigest digest;
    digest.add(bytes);
    return digest.value();
}

// Appends a note to the active group, its body before the index that lists it, and gives the
// body's stamp. A note that reached no index leaves Notes again: its row must not be written
// later with other notes.
FileStamp appendNote(const QString& group, const QString& id, const QString& title,
                     const QByteArray& body, const NewBodyRules& rules) {
    SetAsideEarlierVersions(group, id);
    changeNotes([&] { Notes.append({id, title}); });
    try {
        const WrittenNotes written =
            writeBodiesThenIndex(group, Notes, NotesStamp, {{id, body}}, rules);
        NotesStamp = written.index;
        return written.bodies.constFirst();
    } catch (...) {
        changeNotes([] { Notes.removeLast(); });
        throw;
    }
}

// Another program replaced the body while it was open in the editor (a sync engine bringing
// another computer's version, say): that version becomes a note of its own, listed after this
// one, before the typed text takes its place.
void keepOtherBody(const QString& group, const QString& title, EditedNote& note) {
    const QString path = nativePath(noteBodyPath(group, note.id));
    if (isUnchanged(path, note.bodyStamp))
        return;
    const FileStamp now = fileStamp(path);
    if (!now.exists) {
        // Removed meanwhile: the typed text takes its place, and nothing else is lost.
        note.bodyStamp = now;
        return;
    }
    FileStamp otherStamp;
    const QByteArray other =
        readWholeFileStamped(path, otherStamp, QStringLiteral("read the note"));
    const QString id = NextNoteId(Notes, group);
    const QString otherTitle =
        conflictTitle(title, QDateTime::fromMSecsSinceEpoch(otherStamp.modified / 1000000));
    appendNote(group, id, otherTitle, other, kOtherBody);
    note.bodyStamp = otherStamp;
    note.keptBodyTitle = otherTitle;
}
} // namespace

ReplacedText rewriteBody(const QString& group, const QString& id, const QString& title,
                         const QString& text, FileStamp& bodyStamp) {
    ReplacedText replaced;
    replaced.group = group;
    replaced.id = id;
    replaced.title = title;
    replaced.earlierTitle = title;
    replaced.hadBody = bodyStamp.exists;
    replaced.written = digestOf(noteBodyBytes(text));
    SaveKeepingVersion(
        group, id, title, [&] { bodyStamp = SaveNoteBody(group, id, text, &bodyStamp); },
        QDateTime::currentDateTimeUtc(), replaced.written, &bodyStamp, &replaced.earlierVersion);
    return replaced;
}

SavedAs saveNote(const QString& group, const QString& title, const QString& body, EditedNote& note,
                 ReplacedText* replaced) {
    if (ActiveGroupName() != group)
        throw Failure(QStringLiteral("The group \"%1\" is no longer listed in \"%2\": another "
                                     "program changed it while the note was open. The note was "
                                     "not saved.")
                          .arg(group, nativePath(rootIndexPath())));
    const int position = positionOf(note);
    if (position >= 0) {
        keepOtherBody(group, title, note);
        // Search results read their titles through Notes.
        changeNotes([&] { Notes.setTitle(position, title); });
        ReplacedText rewritten = rewriteBody(group, note.id, note.title, body, note.bodyStamp);
        WriteNotesIndex(group, Notes, &NotesStamp);
        rewritten.title = title;
        note.title = title;
        // A version that cannot go now stays, and goes at a later save: nothing is lost by it.
        if (!rewritten.earlierVersion.isEmpty())
            PruneVersions(group, note.id);
        if (replaced)
            *replaced = rewritten;
        return SavedAs::Rewritten;
    }
    // A new note, or a viewed one that another program removed meanwhile.
    const QString id = NextNoteId(Notes, group);
    note.bodyStamp = appendNote(group, id, title, noteBodyBytes(body), kTypedBody);
    note.id = id;
    note.title = title;
    return SavedAs::Added;
}
