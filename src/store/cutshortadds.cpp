/*
 * Notes down an add before its index is written, and finishes from that note an add that was cut
 * short. writeAddingRecord stores the group, the mode word and one line a body; settle takes the
 * same lines apart, compares them with the group's index and the bodies on disk, and then appends
 * rows or trashes bodies. The two must agree on the line format.
 */
#include "store/cutshortadds.h"

#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"
#include "store/paths.h"
#include "store/trash.h"

#include <QHash>
#include <QSet>

namespace {
const QString kAdding = QStringLiteral(" adding");
const QString kListed = QStringLiteral("listed");
const QString kTrashed = QStringLiteral("trashed");

// The titles rows gives ids, looked for from the end, where new rows are.
QHash<QString, QString> titlesOf(const NArray& rows, const QStringList& ids) {
    QSet<QString> wanted(ids.cbegin(), ids.cend());
    QHash<QString, QString> titles;
    // Each id leaves wanted at its first match, so of two rows with one id the later gives the
    // title, and the scan ends once all are found.
    for (qsizetype row = rows.size() - 1; row >= 0 && !wanted.isEmpty(); --row) {
        const QString id = rows.id(row).toString();
        if (wanted.remove(id))
            titles.insert(id, rows.title(row).toString());
    }
    return titles;
}

QString firstLine(const QString& body) {
    return body.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The record's lines: the group, what to do, then "id:title" a body.
bool settle(const QStringList& lines) {
    if (lines.size() < 2)
        return true;
    const QString& group = lines[0];
    const bool list = lines[1] == kListed;
    FileStamp stamp;
    NArray rows = ReadNotesIndex(group, &stamp);
    QSet<QString> listed;
    for (qsizetype row = 0; row < rows.size(); ++row)
        listed.insert(rows.id(row).toString());
    bool appended = false;
    QList<NoteToTrash> toTrash;
    for (const QString& line : lines.mid(2)) {
        const QString id = line.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon is title: "7:Re: plan" gives id "7" and title "Re:
        // plan".
        QString title = line.section(QLatin1Char(':'), 1);
        // A listed id or a body that isn't there needs nothing, so settling a record twice adds no
        // second row.
        if (listed.contains(id) ||
            !isPlainFile(QStringLiteral("Cannot read file"), nativePath(noteBodyPath(group, id))))
            continue;
        if (title.isEmpty())
            title = firstLine(LoadNoteBody(group, id));
        if (list) {
            rows.append(id, title);
            listed.insert(id);
            appended = true;
        } else {
            toTrash.append({id, title});
        }
    }
    if (appended)
        WriteNotesIndex(group, rows, &stamp);
    if (toTrash.isEmpty())
        return true;
    bool settled = true;
    // One body that stayed makes the whole record unsettled.
    for (const TrashedBody& body : TrashNotes(group, toTrash))
        settled = settled && body.outcome != TrashedBody::Outcome::Stayed;
    return settled;
}
} // namespace

WorkRecord writeAddingRecord(const QString& group, const NArray& rows, const QStringList& ids,
                             WhenCutShort whenCutShort) {
    QStringList lines{group, whenCutShort == WhenCutShort::Listed ? kListed : kTrashed};
    const QHash<QString, QString> titles = titlesOf(rows, ids);
    for (const QString& id : ids)
        lines.append(id + QLatin1Char(':') + titles.value(id));
    return writeWorkRecord(kAdding, lines, RecordSync::Later);
}

void SettleCutShortAdds() {
    settleWorkRecords(kAdding, settle);
}
