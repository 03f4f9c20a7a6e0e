#include "store/undosave.h"

#include "platform/contentdigest.h"
#include "platform/failure.h"
#include "platform/programfolder.h"
#include "store/bodiesthenindex.h"
#include "store/grouplisting.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/versions.h"

#include <QFileInfo>

#include <limits>
#include <optional>

namespace {
// How often a step is tried again while another program changes an index under its write.
const int kTries = 10;
// A body written where nothing may be taken over: a file that has appeared at the id chosen
// since is someone else's.
constexpr NewBodyRules kNoteOfItsOwn{true, true, true};

quint64 digestOfText(const QString& text) {
    ContentDigest digest;
    digest.add(noteBodyBytes(text));
    return digest.value();
}

qsizetype positionOf(const NArray& rows, const QString& id, const QString& title) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.id(row) == id && rows.title(row) == title)
            return row;
    }
    return -1;
}

bool listsId(const NArray& rows, const QString& id) {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.id(row) == id)
            return true;
    }
    return false;
}

// The note as a save left it, read from the disk.
struct NoteNow {
    bool asSaved = false; // its row and the text of its body are the save's
    bool listed = false;  // its id is listed in its group
    QString text;         // its body's, when asSaved
    FileStamp bodyStamp;
};

NoteNow noteNow(const ReplacedText& save) {
    NoteNow now;
    if (!ReadGroupsIndex().contains(save.group))
        return now;
    const NArray rows = ReadNotesIndex(save.group);
    now.listed = listsId(rows, save.id);
    if (positionOf(rows, save.id, save.title) < 0 ||
        !QFileInfo::exists(nativePath(noteBodyPath(save.group, save.id))))
        return now;
    now.text = LoadNoteBody(save.group, save.id, &now.bodyStamp);
    now.asSaved = digestOfText(now.text) == save.written;
    return now;
}

// The text the body held before the save: the version that keeps it, the body's own text where
// the save wrote what it held, nothing where there was no body. None when the version is no
// longer kept (pruned, or emptied on another computer).
std::optional<QString> textBefore(const ReplacedText& save, const NoteNow& now) {
    if (save.earlierVersion.isEmpty())
        return save.hadBody ? now.text : QString();
    for (const NoteVersion& version : ListVersions(save.group, save.id)) {
        if (version.name == save.earlierVersion)
            return ReadVersion(version);
    }
    return std::nullopt;
}

// Lists the title over the note's row, found again by its id and the title the save wrote.
void putTitleBack(const ReplacedText& save) {
    for (int attempt = 1;; ++attempt) {
        FileStamp stamp;
        NArray rows = ReadNotesIndex(save.group, &stamp);
        const qsizetype position = positionOf(rows, save.id, save.title);
        if (position < 0)
            return; // another program renamed or removed it meanwhile: its change stays
        rows.setTitle(position, save.earlierTitle);
        try {
            WriteNotesIndex(save.group, rows, &stamp);
            return;
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
        }
    }
}

ReversalOutcome takeBack(const ReplacedText& save, CommandProgress& progress);

// The earlier text saved over the note as the save left it.
ReversalOutcome putBack(const ReplacedText& save, NoteNow& now, const QString& earlier) {
    ReplacedText inverse = save;
    if (!save.earlierVersion.isEmpty() || !save.hadBody) {
        inverse = rewriteBody(save.group, save.id, save.title, earlier, now.bodyStamp);
        if (!inverse.earlierVersion.isEmpty())
            PruneVersions(save.group, save.id);
    }
    if (save.earlierTitle != save.title)
        putTitleBack(save);
    inverse.title = save.earlierTitle;
    inverse.earlierTitle = save.title;
    ReversalOutcome outcome;
    outcome.group = save.group;
    outcome.ids = {save.id};
    outcome.inverse = [inverse](CommandProgress& again) { return takeBack(inverse, again); };
    return outcome;
}

// The earlier text as a note of its own at the end of the group, made again where it is gone.
ReversalOutcome asNoteOfItsOwn(const ReplacedText& save, const NoteNow& now,
                               const QString& earlier) {
    const ListedGroup listed = listGroupAt(save.group, std::numeric_limits<qsizetype>::max());
    reloadGroupsKeepingActive();
    QString id;
    for (int attempt = 1;; ++attempt) {
        FileStamp stamp;
        NArray rows = ReadNotesIndex(listed.name, &stamp);
        id = NextNoteId(rows, listed.name);
        SetAsideEarlierVersions(listed.name, id);
        rows.append(id, save.earlierTitle);
        try {
            writeBodiesThenIndex(listed.name, rows, stamp, {{id, noteBodyBytes(earlier)}},
                                 kNoteOfItsOwn);
            break;
        } catch (const FileChanged&) {
            if (attempt == kTries)
                throw;
        }
    }
    ReversalOutcome outcome;
    outcome.group = listed.name;
    outcome.ids = {id};
    const QString why = now.listed ? QStringLiteral("was changed since it was saved")
                                   : QStringLiteral("was deleted since it was saved");
    outcome.told.append(QStringLiteral("The note \"%1\" %2, and that change stays: the text "
                                       "before the save is a note of its own, \"%3\".")
                            .arg(save.title, why, save.earlierTitle));
    if (!listed.joined)
        outcome.told.append(
            QStringLiteral("The group \"%1\" had been removed since: it was made again for it.")
                .arg(listed.name));
    return outcome;
}

ReversalOutcome takeBack(const ReplacedText& save, CommandProgress& progress) {
    progress.stage(QStringLiteral("Saving \"%1\"").arg(save.earlierTitle), 1);
    NoteNow now = noteNow(save);
    const std::optional<QString> earlier = textBefore(save, now);
    ReversalOutcome outcome;
    if (!earlier) {
        outcome.told.append(QStringLiteral("The text of \"%1\" before the save is no longer kept "
                                           "among its earlier versions: nothing was changed.")
                                .arg(save.title));
    } else if (now.asSaved) {
        outcome = putBack(save, now, *earlier);
    } else if (!save.earlierVersion.isEmpty() || !save.hadBody) {
        outcome = asNoteOfItsOwn(save, now, *earlier);
    } else {
        // The save changed the title alone, and the note has changed since: there is no earlier
        // text to keep.
        outcome.told.append(QStringLiteral("The title of \"%1\" was not put back: the note was "
                                           "changed since it was saved.")
                                .arg(save.title));
    }
    progress.tick();
    return outcome;
}
} // namespace

Reversal saveReversal(const ReplacedText& save) {
    return {QStringLiteral("Save"),
            [save](CommandProgress& progress) { return takeBack(save, progress); }};
}
