/*
 * Merges the conflict copies of a group's index and note bodies back into the group.
 * mergeGroupCopies runs one GroupMerge through read, merge and write, in that order: read loads
 * the index with its stamp and the copies, merge decides in memory alone what is dropped, retitled
 * or added, and write puts the new bodies and the index on disk before it deletes the merged
 * copies. Rows of index copies are matched first and claim the body copies that belong to them;
 * the bodies left over become notes of their own beside the note they conflict with. Copies that
 * cannot be read or placed stay on disk and are reported.
 */
#include "store/groupmerge.h"

#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/conflictcopies.h"
#include "store/conflicttitle.h"
#include "store/indexfiles.h"
#include "store/newnotes.h"
#include "store/noteids.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {
const QString kIndexName = QStringLiteral("Index.txt");

struct IndexCopy {
    ConflictCopy copy;
    QString path;
    NArray rows;
};

// taken is set once a row of an index copy has claimed the body, so that one copy never serves two
// rows.
struct BodyCopy {
    ConflictCopy copy;
    QString path;
    QByteArray bytes;
    bool taken = false;
};

// A note the merge adds: its row and its body's bytes.
struct AddedNote {
    QString id;
    QString title;
    QByteArray body;
    bool hasFile = false; // relisted with its own body file, which stays as it is
};

// Which body was written with a row of an index copy.
struct PairedBody {
    // InPlace is the group's own body file, Copy a body copy. Crossed means that the index's row
    // and the copy's row have each other's body: the one in place belongs to the copy's row, and
    // the body copy to the index's.
    enum Kind { None, InPlace, Copy, Crossed } kind = None;
    BodyCopy* copy = nullptr;
};

class GroupMerge {
public:
    GroupMerge(const QString& group, MergeReport& report) : group(group), report(report) {}

    void read(const QStringList& names);
    void merge();
    void write();

private:
    QString copyPath(const QString& name) const;
    void readCopy(const ConflictCopy& copy);
    void leave(const QString& path, const QString& reason);

    bool isListed(QStringView id) const;
    bool isInIndex(const QString& id, const QString& title) const;
    static QString rowKey(const QString& id, const QString& title) {
        return id + QLatin1Char(':') + title;
    }
    QByteArray bodyInPlace(const QString& id) const;
    bool hasBodyInPlace(const QString& id) const;
    PairedBody pairedBody(const IndexCopy& index, const QString& id);
    QString newId();
    void add(AddedNote note);
    void addRowsOf(const IndexCopy& index);
    void addBodyCopies();
    void dropRowsDeletedElsewhere();
    void findOwnRows();
    bool holdsBody(qsizetype row, const QByteArray& body) const;
    bool listsAlready(const QString& title, const QByteArray& body) const;
    bool listsUnder(const QString& title, const QByteArray& body) const;
    NArray mergedRows() const;
    QString titleOf(const QString& id) const;

    const QString group;
    MergeReport& report;

    // Must stay as read: the keys of rowOfId are views into its text, and dropped, retitled and
    // ownRows hold its row numbers. Changes are noted in those and applied by mergedRows.
    NArray rows; // the index in place
    FileStamp stamp;
    QHash<QStringView, qsizetype> rowOfId; // the first row of each id
    QList<IndexCopy> indexCopies;
    QList<BodyCopy> bodyCopies;
    QStringList merged; // paths of the copies that go once the index is written

    QSet<qsizetype> dropped;
    QHash<qsizetype, QString> retitled;
    QList<AddedNote> appended;
    QHash<QString, QList<AddedNote>> besides; // notes listed right after the note of an id
    QSet<QString> takenRows;                  // rows of the copies already merged, as id:title
    QStringList added;                        // the new notes, as told
    // Rows of the index that no copy lists: added here, or by an earlier merge of these same
    // copies, cut short before it deleted them or made on the other computer first.
    QList<qsizetype> ownRows;
    // Holds nullopt for a row without a body file, so that the disk is not asked again.
    mutable QHash<qsizetype, std::optional<QByteArray>> bodyOfRow; // read when first needed
    NArray ids;                                                    // every id listed, for new ones
    quint64 largest = 0;
};

QString GroupMerge::copyPath(const QString& name) const {
    return QDir::toNativeSeparators(nativePath(groupFolderPath(group)) + QLatin1Char('/') + name);
}

void GroupMerge::leave(const QString& path, const QString& reason) {
    report.unmerged.append({path, reason});
}

void GroupMerge::read(const QStringList& names) {
    rows = ReadNotesIndex(group, &stamp);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Should an id be listed twice, its first row stands for it in every lookup by id.
        if (!rowOfId.contains(rows.id(row)))
            rowOfId.insert(rows.id(row), row);
    }
    ids = rows;
    largest = largestNoteId(rows);
    // Sorted, so that the outcome does not hang on the order in which the names were given.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (const QString& name : std::as_const(sorted)) {
        // A name that holds a separator would name another path once made native.
        if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
            continue;
        // Copies of other files (a sync engine's own, or the user's) are none of the store's.
        const std::optional<ConflictCopy> copy = parseConflictCopy(name);
        if (copy && (copy->original == kIndexName || isNoteId(copy->original)))
            readCopy(*copy);
    }
}

void GroupMerge::readCopy(const ConflictCopy& copy) {
    const QString path = copyPath(copy.name);
    QString reason;
    // A name refused without a reason is passed over in silence; one with a reason goes into the
    // report.
    if (!isCopyFile(path, &reason)) {
        if (!reason.isEmpty())
            leave(path, reason);
        return;
    }
    try {
        if (copy.original == kIndexName) {
            IndexCopy index{copy, path, readNoteRows(path)};
            for (qsizetype row = 0; row < index.rows.size(); ++row) {
                if (!isNoteId(index.rows.id(row).toString()))
                    return leave(
                        path, QStringLiteral("line %1 does not begin with a note id").arg(row + 1));
            }
            indexCopies.append(index);
        } else {
            bodyCopies.append({copy, path, readWholeFile(path)});
        }
    } catch (const Failure& failure) {
        leave(path, failure.text());
    }
}

// A dropped row no longer lists its id, while a note relisted or added by this merge does.
bool GroupMerge::isListed(QStringView id) const {
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0 && !dropped.contains(row))
        return true;
    return std::any_of(appended.cbegin(), appended.cend(),
                       [&](const AddedNote& note) { return note.id == id; });
}

// Dropped rows count here, unlike in isListed: when one copy's lack of a row dropped it, another
// copy that still has the same row must not bring it back. The title compared is the one the merge
// gave the row, if it gave one.
bool GroupMerge::isInIndex(const QString& id, const QString& title) const {
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0 && retitled.value(row, rows.title(row).toString()) == title)
        return true;
    return takenRows.contains(rowKey(id, title));
}

QByteArray GroupMerge::bodyInPlace(const QString& id) const {
    return readWholeFile(nativePath(noteBodyPath(group, id)));
}

bool GroupMerge::hasBodyInPlace(const QString& id) const {
    return fileStamp(nativePath(noteBodyPath(group, id))).exists;
}

// Claims the body it gives by setting taken, so it may be asked only once for a row. A body copy
// from the index copy's own device comes first, as both were written there. One from another
// device serves when no body is in place.
PairedBody GroupMerge::pairedBody(const IndexCopy& index, const QString& id) {
    BodyCopy* sameDevice = nullptr;
    BodyCopy* otherDevice = nullptr;
    for (BodyCopy& body : bodyCopies) {
        if (body.taken || body.copy.original != id)
            continue;
        if (body.copy.device == index.copy.device && !sameDevice)
            sameDevice = &body;
        else if (body.copy.device != index.copy.device && !otherDevice)
            otherDevice = &body;
    }
    if (sameDevice) {
        sameDevice->taken = true;
        return {PairedBody::Copy, sameDevice};
    }
    const bool inPlace = hasBodyInPlace(id);
    if (otherDevice && !inPlace) {
        otherDevice->taken = true;
        return {PairedBody::Copy, otherDevice};
    }
    const qsizetype row = rowOfId.value(id, -1);
    // Here the index copy and the body copy come from different devices and a body is in place, so
    // each device is taken to have won one of the two files. That needs a live row in the index to
    // swap with, and a row already retitled has been swapped once.
    if (otherDevice && row >= 0 && !dropped.contains(row) && !retitled.contains(row)) {
        otherDevice->taken = true;
        return {PairedBody::Crossed, otherDevice};
    }
    return {inPlace ? PairedBody::InPlace : PairedBody::None, nullptr};
}

QString GroupMerge::newId() {
    const QString id = NextNoteId(ids, group, largest);
    // Recorded at once, before the note is on disk, so that the next call reckons with this id
    // too.
    ids.append(id, QStringView());
    largest = std::max(largest, id.toULongLong());
    return id;
}

void GroupMerge::add(AddedNote note) {
    // A relisted note brings its own id instead of one from newId, so it is recorded here, or a
    // later new note might be given it.
    if (note.hasFile) {
        ids.append(note.id, QStringView());
        largest = std::max(largest, note.id.toULongLong());
    }
    added.append(QStringLiteral("\"%1\" (%2)").arg(note.title, group));
    appended.append(std::move(note));
}

// Takes over the rows of one index copy that the index lacks. A row counts as the same only when
// id and title both match, so an id used on two computers for different notes yields two notes.
void GroupMerge::addRowsOf(const IndexCopy& index) {
    for (qsizetype row = 0; row < index.rows.size(); ++row) {
        const QString id = index.rows.id(row).toString();
        const QString title = index.rows.title(row).toString();
        if (isInIndex(id, title))
            continue;
        takenRows.insert(rowKey(id, title));
        const PairedBody body = pairedBody(index, id);
        switch (body.kind) {
        case PairedBody::None: // deleted on this computer, body and all
            break;
        case PairedBody::InPlace:
            // With body 7 in place and no copies of it, a copy's row 7:Trip is relisted as it is
            // when the index has no 7. When the index has 7:Plan, Trip becomes a new note with a
            // new id and the same body, unless an earlier merge listed it.
            if (!isListed(id))
                add({id, title, QByteArray(), true});
            else if (const QByteArray bytes = bodyInPlace(id); !listsAlready(title, bytes))
                add({newId(), title, bytes});
            break;
        case PairedBody::Copy:
            if (!listsAlready(title, body.copy->bytes))
                add({newId(), title, body.copy->bytes});
            break;
        case PairedBody::Crossed: {
            // The body in place was written with this row, the copy with the index's row.
            const qsizetype inPlace = rowOfId.value(id);
            const QString otherTitle = rows.title(inPlace).toString();
            // Say the index has 7:Plan and the copy 7:Trip. Row 7 becomes Trip and keeps the body
            // in place, and Plan goes to a new id with the body copy's bytes.
            retitled.insert(inPlace, title);
            add({newId(), otherTitle, body.copy->bytes});
            break;
        }
        }
    }
    // The copy counts as merged even when it added nothing, so that write deletes it.
    merged.append(index.path);
}

QString GroupMerge::titleOf(const QString& id) const {
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0 && !dropped.contains(row))
        return retitled.value(row, rows.title(row).toString());
    for (const AddedNote& note : appended) {
        if (note.id == id)
            return note.title;
    }
    return QString();
}

// Must run after every index copy has been through addRowsOf, since a body still unclaimed is only
// then known to belong to no row of theirs.
void GroupMerge::addBodyCopies() {
    for (BodyCopy& body : bodyCopies) {
        if (body.taken) {
            merged.append(body.path);
            continue;
        }
        const QString id = body.copy.original;
        // Without a listed note there is no title to give the body, so the copy stays on disk.
        if (!isListed(id)) {
            leave(body.path, QStringLiteral("no note of the group has the id %1").arg(id));
            continue;
        }
        merged.append(body.path);
        // The same bytes as in place add nothing, yet the copy still goes.
        if (hasBodyInPlace(id) && bodyInPlace(id) == body.bytes)
            continue;
        const QString title = conflictTitle(titleOf(id), body.copy.when);
        // The empty title matches any own row that holds the body. listsUnder looks through all
        // rows, and so also works when there is no index copy and ownRows is empty.
        if (listsAlready(QString(), body.bytes) || listsUnder(title, body.bytes))
            continue;
        AddedNote note{newId(), title, body.bytes};
        added.append(QStringLiteral("\"%1\" (%2)").arg(note.title, group));
        // Not through add, which would list the note at the end instead of right after the note it
        // conflicts with.
        besides[id].append(std::move(note));
    }
}

// Drops a row only when an index copy lacks its id and its body file is gone as well. Either sign
// alone is not enough: a note missing from the copy whose body is in place may have been made
// here.
void GroupMerge::dropRowsDeletedElsewhere() {
    for (const IndexCopy& index : std::as_const(indexCopies)) {
        QSet<QStringView> listed;
        listed.reserve(index.rows.size());
        for (qsizetype row = 0; row < index.rows.size(); ++row)
            listed.insert(index.rows.id(row));
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QStringView id = rows.id(row);
            if (!listed.contains(id) && isNoteId(id.toString()) && !hasBodyInPlace(id.toString()))
                dropped.insert(row);
        }
    }
}

void GroupMerge::findOwnRows() {
    // Without an index copy every row would count as its own, and a body copy that happens to
    // equal some other note's body would be taken for merged.
    if (indexCopies.isEmpty())
        return;
    // Holds hashes in place of the texts. Two rows that clash could only hide an own row, and then
    // a note is at worst added a second time.
    QSet<size_t> inCopies;
    for (const IndexCopy& index : std::as_const(indexCopies)) {
        for (qsizetype row = 0; row < index.rows.size(); ++row)
            inCopies.insert(qHashMulti(0, index.rows.id(row), index.rows.title(row)));
    }
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!inCopies.contains(qHashMulti(0, rows.id(row), rows.title(row))))
            ownRows.append(row);
    }
}

bool GroupMerge::holdsBody(qsizetype row, const QByteArray& body) const {
    if (dropped.contains(row))
        return false;
    if (!bodyOfRow.contains(row)) {
        const QString id = rows.id(row).toString();
        std::optional<QByteArray> bytes;
        // An id from the index goes into a path only when it has the form of a note id.
        if (isNoteId(id) && hasBodyInPlace(id))
            bytes = bodyInPlace(id);
        bodyOfRow.insert(row, bytes);
    }
    // A missing file, held as nullopt, equals no body, not even an empty one.
    return bodyOfRow.value(row) == body;
}

// Whether one of the index's own rows holds this body already, under this title when one is
// given: then the copy was merged once, and is not merged again.
bool GroupMerge::listsAlready(const QString& title, const QByteArray& body) const {
    return std::any_of(ownRows.cbegin(), ownRows.cend(), [&](qsizetype row) {
        return (title.isEmpty() || rows.title(row) == title) && holdsBody(row, body);
    });
}

// Whether any row of this title holds this body: a body's copy merged once is listed so.
bool GroupMerge::listsUnder(const QString& title, const QByteArray& body) const {
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.title(row) == title && holdsBody(row, body))
            return true;
    }
    return false;
}

// The order matters: isListed, pairedBody and holdsBody read dropped, and listsAlready reads
// ownRows, so both are filled before any copy's rows are taken.
void GroupMerge::merge() {
    dropRowsDeletedElsewhere();
    findOwnRows();
    for (const IndexCopy& index : std::as_const(indexCopies))
        addRowsOf(index);
    addBodyCopies();
}

NArray GroupMerge::mergedRows() const {
    NArray result;
    // A copy that take empties as it goes: where the index lists an id twice, the notes beside it
    // still come out once.
    QHash<QString, QList<AddedNote>> beside = besides;
    auto listBeside = [&](const QString& id) {
        for (const AddedNote& note : beside.take(id))
            result.append(note.id, note.title);
    };
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (dropped.contains(row))
            continue;
        const QString id = rows.id(row).toString();
        result.append(id, retitled.value(row, rows.title(row).toString()));
        listBeside(id);
    }
    for (const AddedNote& note : appended) {
        result.append(note.id, note.title);
        listBeside(note.id);
    }
    return result;
}

void GroupMerge::write() {
    if (merged.isEmpty())
        return;
    QList<NewBody> bodies;
    for (const AddedNote& note : std::as_const(appended)) {
        // A relisted note has its body on disk under its own id already.
        if (!note.hasFile)
            bodies.append({note.id, note.body});
    }
    for (const QList<AddedNote>& notes : std::as_const(besides)) {
        for (const AddedNote& note : notes)
            bodies.append({note.id, note.body});
    }
    // When the copies brought nothing new, the index is left untouched and only the copies are
    // deleted.
    if (!appended.isEmpty() || !besides.isEmpty() || !dropped.isEmpty() || !retitled.isEmpty()) {
        writeNewNotes(group, mergedRows(), stamp, bodies);
        report.wroteIndex = true;
    }
    report.notes += added;
    // Deleted last: if writing the notes throws, every copy is still there for another merge. If
    // the deleting is cut short, listsAlready and listsUnder recognise what was merged already.
    for (const QString& path : std::as_const(merged)) {
        QFile copy(path);
        if (!copy.remove())
            leave(
                path,
                QStringLiteral("it was merged, but cannot be deleted: %1").arg(copy.errorString()));
    }
}
} // namespace

// Only a Failure in reading a copy is caught and reported. One from the group's own index, a body
// in place or the writing of the notes goes on to the caller, with no copy deleted.
void mergeGroupCopies(const QString& group, const QStringList& names, MergeReport& report) {
    GroupMerge merge(group, report);
    merge.read(names);
    merge.merge();
    merge.write();
}
