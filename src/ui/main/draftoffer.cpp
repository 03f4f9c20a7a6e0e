#include "ui/main/main.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/heldlock.h"
#include "platform/prompts.h"
#include "settings/settings.h"
#include "store/helper.h"
#include "store/notedraft.h"
#include "store/otherversions.h"
#include "store/sync/conflicttitle.h"
#include "ui/editor/bodytext.h"
#include "ui/editor/draftkeeper.h"
#include "ui/main/selectednotes.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {
// Where the draft's text goes when it is restored.
struct Restore {
    bool toNote = false; // onto the note it was typed into, else into a new note
    QString title;
};

// The note a draft was typed into as it is stored now: its title and body as the editor would
// hold them.
struct StoredNote {
    QString title;
    QString body;
};

int positionOf(const NArray& notes, const QString& id) {
    for (int position = int(notes.size()) - 1; position >= 0; --position) {
        if (notes.id(position) == id)
            return position;
    }
    return -1;
}

// A body as the editor's text control holds it once loaded: some characters become line
// breaks there, and the draft compares what the editor held.
QString asEditorHolds(const QString& body) {
    QTextDocument document;
    document.setPlainText(body);
    return bodyText(&document);
}

std::optional<StoredNote> storedNote(const NoteDraft& draft) {
    const int group = int(Groups.indexOf(draft.group));
    if (draft.noteId.isEmpty() || group < 0)
        return std::nullopt;
    const NArray notes = group == ActiveGroup ? Notes : ReadNotesIndex(draft.group);
    const int position = positionOf(notes, draft.noteId);
    if (position < 0)
        return std::nullopt;
    return StoredNote{notes.title(position).toString(),
                      asEditorHolds(LoadNoteBody(draft.group, draft.noteId))};
}

// The note by its title, or by the first line of its text when it has none; a long one cut.
QString shownName(const NoteDraft& draft) {
    constexpr qsizetype kLongest = 60;
    QString name = draft.title;
    if (name.isEmpty())
        name = draft.storedTitle;
    if (name.isEmpty()) {
        const QStringList lines = draft.body.split(QLatin1Char('\n'));
        const auto written = std::find_if(lines.cbegin(), lines.cend(), [](const QString& line) {
            return !line.trimmed().isEmpty();
        });
        if (written != lines.cend())
            name = *written;
    }
    return name.size() > kLongest ? name.left(kLongest) + QChar(0x2026) : name;
}

QString editedAt(const QDateTime& edited) {
    const QDateTime local = edited.toLocalTime();
    return local.toString(local.date() == QDate::currentDate()
                              ? QStringLiteral("HH:mm")
                              : QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The draft is there after a crash, a kill, or an exit from the tray while the editor was
// open, which ends without saving: the question says what is known, not why.
QString restoreQuestion(const NoteDraft& draft) {
    const QString name = shownName(draft);
    const QString note = name.isEmpty() ? QStringLiteral("An untitled note")
                                        : QStringLiteral("The note \"%1\"").arg(name);
    return note + QStringLiteral(" was open and not saved when Quillory last closed (edited ") +
           editedAt(draft.edited) + QStringLiteral("). Restore the text?");
}
} // namespace

void TQuilloryMF::OfferDraft() {
    guarded(this, [this] {
        const QString path = noteDraftPath();
        // Held by another Quillory of this folder, still typing it: not left behind.
        const std::optional<HeldLock> held = HeldLock::tryAt(path);
        if (!held)
            return;
        const FoundDraft found = readNoteDraft(path);
        if (found.kind == FoundDraft::Kind::None)
            return;
        if (found.kind == FoundDraft::Kind::NotWhole) {
            // Set aside, so that the next draft does not take its place.
            QString kept;
            try {
                kept = QStringLiteral(" It is not offered as a draft and is kept as \"%1\".")
                           .arg(setDraftAside(path));
            } catch (const Failure& failure) {
                kept = QStringLiteral(" It is not offered as a draft and is left as it is: ") +
                       errorBoxText(failure.text());
            }
            prompts().inform(this, QStringLiteral("Info"), errorBoxText(found.problem) + kept);
            return;
        }
        const NoteDraft& draft = found.draft;
        const std::optional<StoredNote> stored = storedNote(draft);
        // Saved after all: the program ended before it had deleted the draft.
        if (stored && stored->title == draft.title && stored->body == draft.body) {
            removeNoteDraft(path);
            return;
        }
        if (!prompts().confirmYesByDefault(this, restoreQuestion(draft))) {
            // Kept among the note's earlier versions, so that No loses nothing; should that
            // fail, the draft stays for the next start.
            if (stored)
                KeepTextAsVersion(draft.group, draft.noteId,
                                  draft.title.isEmpty() ? stored->title : draft.title, draft.body,
                                  draft.edited);
            removeNoteDraft(path);
            return;
        }
        Restore restore{false, draft.title};
        if (stored) {
            // Changed by another program since the draft began: that change stays as it is.
            restore.toNote = stored->title == draft.storedTitle &&
                             textDigest(stored->body) == draft.storedBodyDigest;
            if (!restore.toNote)
                restore.title = conflictTitle(draft.title, draft.edited.toLocalTime());
        }
        const int group = int(Groups.indexOf(draft.group));
        if (group >= 0 && group != ActiveGroup)
            GroupMenuClick(pm1->actions().at(group));
        const RestoreInNextEditor restored(restore.title, draft.body);
        const int position = restore.toNote ? positionOf(Notes, draft.noteId) : -1;
        if (position < 0) {
            AddNotes();
            return;
        }
        SelectedNotes note;
        note.add(position);
        selectNotes(lv1, note);
        ViewNote();
    });
}
