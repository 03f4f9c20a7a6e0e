#include "store/sync/groupcopies.h"

#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "store/bodiesthenindex.h"
#include "store/indexfiles.h"
#include "store/noteids.h"
#include "store/otherversions.h"
#include "store/paths.h"
#include "store/sync/conflicttitle.h"
#include "store/sync/copynames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {
const QString kIndexName = QStringLiteral("Index.txt");
// How many rows of a copy are gone through between two words on how far the merge is, each of
// which may stop it.
constexpr qsizetype kRowsBetweenNews = 4096;

struct IndexCopy {
    ConflictCopy copy;
    QString path;
    NArray rows;
};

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
    QString versionOf;    // the title of the note of which this is the other version, if any
};

// The other computer's text of a note that the merge lists as a conflict note beside it: also
// one of the note's versions.
struct OtherVersion {
    QString id;    // the note's
    QString title; // the note's
    QString copy;  // the conflict copy it came in
};

// Which body was written with a row of an index copy.
struct PairedBody {
    enum Kind { None, InPlace, Copy, Crossed } kind = None;
    BodyCopy* copy = nullptr;
};

class GroupMerge {
public:
    GroupMerge(const QString& group, MergeReport& report, const MergeProgress& progress)
        : group(group), report(report), progress(progress) {}

    void read(const QStringList& names);
    void merge();
    void write();
    void goOn(double done) const;

private:
    QString copyPath(const QString& name) const;
    void readCopy(ConflictCopy copy);
    void leave(const QString& path, const QString& reason);

    bool isListed(QStringView id) const;
    bool isInIndex(QStringView id, QStringView title) const;
    std::optional<QString> titleInIndexCopies(const QString& id) const;
    bool isSameNoteThen(const QString& id) const;
    static QString rowKey(const QString& id, const QString& title) {
        return id + QLatin1Char(':') + title;
    }
    QByteArray bodyInPlace(const QString& id) const;
    bool hasBodyInPlace(const QString& id) const;
    PairedBody pairedBody(const IndexCopy& index, const QString& id);
    QString newId();
    void add(AddedNote note);
    void tell(const AddedNote& note);
    void addRowsOf(const IndexCopy& index);
    void addBodyCopies();
    void dropRowsDeletedElsewhere();
    void findOwnRows();
    const std::optional<QByteArray>& bodyOf(qsizetype row) const;
    bool holdsBody(qsizetype row, const QByteArray& body) const;
    bool listsAlready(const QString& title, const QByteArray& body) const;
    bool listsUnder(const QString& title, const QByteArray& body) const;
    NArray mergedRows() const;
    QString titleOf(const QString& id) const;

    const QString group;
    MergeReport& report;
    const MergeProgress& progress;
    qsizetype copiesDone = 0; // index copies whose rows are merged

    NArray rows; // the index in place
    FileStamp stamp;
    QHash<QStringView, qsizetype> rowOfId; // the first row of each id
    QList<IndexCopy> indexCopies;
    QList<BodyCopy> bodyCopies;
    QHash<QString, QList<qsizetype>> copiesOfId; // the body copies of each id, in name order
    QStringList merged; // paths of the copies that go once the index is written

    QSet<qsizetype> dropped;
    QHash<qsizetype, QString> retitled;
    QList<AddedNote> appended;
    QHash<QString, qsizetype> appendedOfId;   // the first appended note of each id
    QHash<QString, QList<AddedNote>> besides; // notes listed right after the note of an id
    QList<OtherVersion> otherVersions;        // of the notes listed besides
    QSet<QString> takenRows;                  // rows of the copies already merged, as id:title
    QStringList added;                        // the new notes, as told
    // Rows of the index that no copy lists: added here, or by an earlier merge of these same
    // copies, cut short before it deleted them or made on the other computer first.
    QList<qsizetype> ownRows;
    QHash<QStringView, QList<qsizetype>> ownRowsOfTitle;
    mutable QHash<qsizetype, std::optional<QByteArray>> bodyOfRow;        // read when first needed
    mutable std::optional<QHash<size_t, QList<qsizetype>>> ownRowsOfBody; // by the body's hash
    mutable std::optional<QHash<QStringView, QList<qsizetype>>> rowsOfTitle;
    // The title of each id in the first index copy that lists it.
    mutable std::optional<QHash<QString, QString>> titlesInCopies;
    NArray ids; // every id listed, for new ones
    quint64 largest = 0;
};

QString GroupMerge::copyPath(const QString& name) const {
    return QDir::toNativeSeparators(nativePath(groupFolderPath(group)) + QLatin1Char('/') + name);
}

void GroupMerge::leave(const QString& path, const QString& reason) {
    report.unmerged.append({path, group, reason});
}

void GroupMerge::read(const QStringList& names) {
    rows = ReadNotesIndex(group, &stamp);
    rowOfId.reserve(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!rowOfId.contains(rows.id(row)))
            rowOfId.insert(rows.id(row), row);
    }
    ids = rows;
    largest = largestNoteId(rows);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (const QString& name : std::as_const(sorted)) {
        // A name that holds a separator would name another path once made native.
        if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
            continue;
        // Copies of other files (a sync engine's own, or the user's) are none of the store's.
        const std::optional<ConflictCopy> copy = parseConflictCopy(name);
        if (copy && (isCopyOf(*copy, kIndexName) || isNoteId(copy->original)))
            readCopy(*copy);
    }
    for (qsizetype i = 0; i < bodyCopies.size(); ++i)
        copiesOfId[bodyCopies[i].copy.original].append(i);
}

void GroupMerge::readCopy(ConflictCopy copy) {
    const QString path = copyPath(copy.name);
    QString reason;
    if (!isCopyFile(path, &reason)) {
        if (!reason.isEmpty())
            leave(path, reason);
        return;
    }
    // A name without a time of its own: the time the file was last written, which the engine
    // carries to every computer, so that all of them title the note alike.
    if (!copy.when.isValid())
        copy.when = QFileInfo(path).lastModified().toUTC();
    try {
        if (isCopyOf(copy, kIndexName)) {
            IndexCopy index{copy, path, readNoteRows(path)};
            for (qsizetype row = 0; row < index.rows.size(); ++row) {
                if (!isNoteId(index.rows.id(row).toString()))
                    return leave(path, QStringLiteral("its line %1 is not a note").arg(row + 1));
            }
            indexCopies.append(std::move(index));
        } else {
            bodyCopies.append({copy, path, readWholeFile(path)});
        }
    } catch (const Failure& failure) {
        leave(path, failure.text());
    }
}

bool GroupMerge::isListed(QStringView id) const {
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0 && !dropped.contains(row))
        return true;
    return appendedOfId.contains(id.toString());
}

// The title the first index copy that lists the id gives it: what the note of the id was
// called where the copies were written.
std::optional<QString> GroupMerge::titleInIndexCopies(const QString& id) const {
    if (!titlesInCopies) {
        titlesInCopies.emplace();
        for (const IndexCopy& index : indexCopies) {
            for (qsizetype row = 0; row < index.rows.size(); ++row) {
                const QString listed = index.rows.id(row).toString();
                if (!titlesInCopies->contains(listed))
                    titlesInCopies->insert(listed, index.rows.title(row).toString());
            }
        }
    }
    const auto title = titlesInCopies->constFind(id);
    return title == titlesInCopies->cend() ? std::nullopt : std::optional<QString>(*title);
}

// Whether a body's copy of this id is a version of the note the index lists under it now. Ids
// are reused: a note deleted here leaves its id to the next one added. An index copy that
// lists the id under another title tells that it was another note where the copy was written.
bool GroupMerge::isSameNoteThen(const QString& id) const {
    if (!isListed(id))
        return false;
    const std::optional<QString> then = titleInIndexCopies(id);
    return !then || *then == titleOf(id);
}

bool GroupMerge::isInIndex(QStringView id, QStringView title) const {
    // Most rows of a copy are the index's own: they are found without making a string.
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0) {
        const auto renamed = retitled.constFind(row);
        if (renamed == retitled.cend() ? rows.title(row) == title : *renamed == title)
            return true;
    }
    return !takenRows.isEmpty() && takenRows.contains(rowKey(id.toString(), title.toString()));
}

QByteArray GroupMerge::bodyInPlace(const QString& id) const {
    return readWholeFile(nativePath(noteBodyPath(group, id)));
}

bool GroupMerge::hasBodyInPlace(const QString& id) const {
    return fileStamp(nativePath(noteBodyPath(group, id))).exists;
}

PairedBody GroupMerge::pairedBody(const IndexCopy& index, const QString& id) {
    BodyCopy* sameDevice = nullptr;
    BodyCopy* otherDevice = nullptr;
    for (const qsizetype i : copiesOfId.value(id)) {
        BodyCopy& body = bodyCopies[i];
        if (body.taken)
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
    if (otherDevice && row >= 0 && !dropped.contains(row) && !retitled.contains(row)) {
        otherDevice->taken = true;
        return {PairedBody::Crossed, otherDevice};
    }
    return {inPlace ? PairedBody::InPlace : PairedBody::None, nullptr};
}

QString GroupMerge::newId() {
    QString id = NextNoteId(ids, group, largest);
    ids.append(id, QStringView());
    largest = std::max(largest, id.toULongLong());
    return id;
}

void GroupMerge::add(AddedNote note) {
    if (note.hasFile) {
        ids.append(note.id, QStringView());
        largest = std::max(largest, note.id.toULongLong());
    }
    added.append(QStringLiteral("\"%1\" (%2)").arg(note.title, group));
    tell(note);
    if (!appendedOfId.contains(note.id))
        appendedOfId.insert(note.id, appended.size());
    appended.append(std::move(note));
}

// Only a note changed on both computers is told of: what merely came back is simply listed.
void GroupMerge::tell(const AddedNote& note) {
    if (!note.versionOf.isEmpty())
        report.versions.append({note.versionOf, note.title, group});
}

void GroupMerge::goOn(double done) const {
    if (progress && !progress(done))
        throw MergeStopped();
}

void GroupMerge::addRowsOf(const IndexCopy& index) {
    for (qsizetype row = 0; row < index.rows.size(); ++row) {
        if (row % kRowsBetweenNews == 0)
            goOn((double(copiesDone) + double(row) / double(index.rows.size())) /
                 double(indexCopies.size()));
        if (isInIndex(index.rows.id(row), index.rows.title(row)))
            continue;
        const QString id = index.rows.id(row).toString();
        const QString title = index.rows.title(row).toString();
        takenRows.insert(rowKey(id, title));
        const PairedBody body = pairedBody(index, id);
        switch (body.kind) {
        case PairedBody::None: // deleted on this computer, body and all
            break;
        case PairedBody::InPlace:
            if (!isListed(id))
                add({id, title, QByteArray(), true, QString()});
            else if (const QByteArray bytes = bodyInPlace(id); !listsAlready(title, bytes))
                add({newId(), title, bytes, false, titleOf(id)});
            break;
        case PairedBody::Copy:
            if (!listsAlready(title, body.copy->bytes))
                add({newId(), title, body.copy->bytes, false, QString()});
            break;
        case PairedBody::Crossed: {
            // The body in place was written with this row, the copy with the index's row.
            const qsizetype inPlace = rowOfId.value(id);
            const QString otherTitle = rows.title(inPlace).toString();
            retitled.insert(inPlace, title);
            add({newId(), otherTitle, body.copy->bytes, false, QString()});
            break;
        }
        }
    }
    merged.append(index.path);
    ++copiesDone;
}

QString GroupMerge::titleOf(const QString& id) const {
    const qsizetype row = rowOfId.value(id, -1);
    if (row >= 0 && !dropped.contains(row))
        return retitled.value(row, rows.title(row).toString());
    const qsizetype note = appendedOfId.value(id, -1);
    return note >= 0 ? appended[note].title : QString();
}

namespace {
// What a note is called whose title is known nowhere: its first line, as a user would call it.
QString titleFromText(const QByteArray& body) {
    const QString text = QString::fromUtf8(body).remove(QChar(0xFEFF));
    constexpr qsizetype kLongest = 60;
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().left(kLongest);
}
} // namespace

void GroupMerge::addBodyCopies() {
    for (BodyCopy& body : bodyCopies) {
        merged.append(body.path);
        if (body.taken)
            continue;
        const QString id = body.copy.original;
        if (!isSameNoteThen(id)) {
            // Another note's text under a reused id, or one whose row is lost: a note of its
            // own, under the title it had where it was written when the copies tell it.
            const std::optional<QString> then = titleInIndexCopies(id);
            const QString title =
                then ? *then : conflictTitle(titleFromText(body.bytes), body.copy.when);
            if (!listsAlready(QString(), body.bytes) && !listsUnder(title, body.bytes))
                add({newId(), title, body.bytes, false, QString()});
            continue;
        }
        if (hasBodyInPlace(id) && bodyInPlace(id) == body.bytes)
            continue;
        const QString title = conflictTitle(titleOf(id), body.copy.when);
        if (listsAlready(QString(), body.bytes) || listsUnder(title, body.bytes))
            continue;
        otherVersions.append({id, titleOf(id), body.path});
        AddedNote note{newId(), title, body.bytes, false, titleOf(id)};
        added.append(QStringLiteral("\"%1\" (%2)").arg(note.title, group));
        tell(note);
        besides[id].append(std::move(note));
    }
}

void GroupMerge::dropRowsDeletedElsewhere() {
    for (const IndexCopy& index : std::as_const(indexCopies)) {
        QSet<QStringView> listed;
        listed.reserve(index.rows.size());
        for (qsizetype row = 0; row < index.rows.size(); ++row) {
            if (row % kRowsBetweenNews == 0)
                goOn(0);
            listed.insert(index.rows.id(row));
        }
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const QStringView id = rows.id(row);
            if (!listed.contains(id) && isNoteId(id.toString()) && !hasBodyInPlace(id.toString()))
                dropped.insert(row);
        }
    }
}

void GroupMerge::findOwnRows() {
    if (indexCopies.isEmpty())
        return;
    QSet<size_t> inCopies;
    for (const IndexCopy& index : std::as_const(indexCopies)) {
        for (qsizetype row = 0; row < index.rows.size(); ++row) {
            if (row % kRowsBetweenNews == 0)
                goOn(0);
            inCopies.insert(qHashMulti(0, index.rows.id(row), index.rows.title(row)));
        }
    }
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!inCopies.contains(qHashMulti(0, rows.id(row), rows.title(row)))) {
            ownRows.append(row);
            ownRowsOfTitle[rows.title(row)].append(row);
        }
    }
}

const std::optional<QByteArray>& GroupMerge::bodyOf(qsizetype row) const {
    auto known = bodyOfRow.find(row);
    if (known == bodyOfRow.end()) {
        const QString id = rows.id(row).toString();
        std::optional<QByteArray> bytes;
        if (isNoteId(id) && hasBodyInPlace(id))
            bytes = bodyInPlace(id);
        known = bodyOfRow.insert(row, bytes);
    }
    return *known;
}

bool GroupMerge::holdsBody(qsizetype row, const QByteArray& body) const {
    return !dropped.contains(row) && bodyOf(row) == body;
}

// Whether one of the index's own rows holds this body already, under this title when one is
// given: then the copy was merged once, and is not merged again.
bool GroupMerge::listsAlready(const QString& title, const QByteArray& body) const {
    const auto holds = [&](const QList<qsizetype>& candidates) {
        return std::any_of(candidates.cbegin(), candidates.cend(),
                           [&](qsizetype row) { return holdsBody(row, body); });
    };
    if (!title.isEmpty())
        return holds(ownRowsOfTitle.value(title));
    if (!ownRowsOfBody) {
        ownRowsOfBody.emplace();
        for (const qsizetype row : ownRows) {
            if (const std::optional<QByteArray>& bytes = bodyOf(row))
                (*ownRowsOfBody)[qHash(*bytes)].append(row);
        }
    }
    return holds(ownRowsOfBody->value(qHash(body)));
}

// Whether any row of this title holds this body: a body's copy merged once is listed so.
bool GroupMerge::listsUnder(const QString& title, const QByteArray& body) const {
    if (!rowsOfTitle) {
        rowsOfTitle.emplace();
        for (qsizetype row = 0; row < rows.size(); ++row)
            (*rowsOfTitle)[rows.title(row)].append(row);
    }
    const QList<qsizetype> candidates = rowsOfTitle->value(title);
    return std::any_of(candidates.cbegin(), candidates.cend(),
                       [&](qsizetype row) { return holdsBody(row, body); });
}

void GroupMerge::merge() {
    dropRowsDeletedElsewhere();
    findOwnRows();
    for (const IndexCopy& index : std::as_const(indexCopies))
        addRowsOf(index);
    addBodyCopies();
}

NArray GroupMerge::mergedRows() const {
    NArray result;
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
        if (!note.hasFile)
            bodies.append({note.id, note.body});
    }
    for (const QList<AddedNote>& notes : std::as_const(besides)) {
        for (const AddedNote& note : notes)
            bodies.append({note.id, note.body});
    }
    if (!appended.isEmpty() || !besides.isEmpty() || !dropped.isEmpty() || !retitled.isEmpty())
        writeBodiesThenIndex(group, mergedRows(), stamp, bodies, NewBodyRules());
    report.notes += added;
    for (const OtherVersion& other : std::as_const(otherVersions))
        KeepCopyAsVersion(group, other.id, other.copy, other.title);
    for (const QString& path : std::as_const(merged)) {
        QFile copy(path);
        if (!copy.remove())
            leave(path, QStringLiteral("it was taken in, but cannot be deleted: %1")
                            .arg(copy.errorString()));
    }
}
} // namespace

void mergeGroupCopies(const QString& group, const QStringList& names, MergeReport& report,
                      const MergeProgress& progress) {
    GroupMerge merge(group, report, progress);
    merge.read(names);
    merge.merge();
    merge.goOn(1.0); // the last moment to stop: the writes that follow are one whole
    merge.write();
}
