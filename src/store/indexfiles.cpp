#include "store/indexfiles.h"

#include "platform/failure.h"
#include "platform/lines.h"
#include "platform/names.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/textcodec.h"
#include "store/paths.h"

#include <QFileInfo>

namespace {
const QLatin1String kLineEnd("\r\n");

QString readIndexText(const QString& path) {
    return decodeMarkedText(readWholeFile(nativePath(path))).text;
}

void writeIndexText(const QString& path, const QString& text) {
    writeFileSafely(nativePath(path), text.toUtf8());
}
} // namespace

QStringList SplitLine(QStringView line, QChar separator) {
    const qsizetype at = line.indexOf(separator);
    if (at < 0)
        return {QString(), line.toString()};
    return {line.left(at).toString(), line.mid(at + 1).toString()};
}

GArray ReadGroupsIndex() {
    GArray groups;
    forEachLine(readIndexText(rootIndexPath()),
                [&](QStringView line) { groups.append(line.toString()); });
    return groups;
}

void WriteGroupsIndex(const GArray& groups) {
    QString text;
    for (const QString& group : groups)
        text += group + kLineEnd;
    writeIndexText(rootIndexPath(), text);
}

NArray ReadNotesIndex(const QString& group) {
    const QString path = groupIndexPath(group);
    NArray rows;
    if (!QFileInfo::exists(nativePath(path)))
        return rows;
    forEachLine(readIndexText(path),
                [&](QStringView line) { rows.append(SplitLine(line, QLatin1Char(':'))); });
    return rows;
}

void WriteNotesIndex(const QString& group, const NArray& rows) {
    const QString path = groupIndexPath(group);
    qsizetype size = 0;
    for (const QStringList& row : rows)
        size += row[0].size() + row[1].size() + 3;
    QString text;
    text.reserve(size);
    for (const QStringList& row : rows)
        text.append(row[0]).append(QLatin1Char(':')).append(row[1]).append(kLineEnd);
    writeIndexText(path, text);
}

QString NextNoteId(const NArray& rows, const QString& group) {
    if (rows.isEmpty())
        return QStringLiteral("1");
    const QString& last = rows.last()[0];
    bool ok = false;
    const qulonglong id = last.toULongLong(&ok);
    if (isNoteId(last) && ok && id != ~qulonglong(0))
        return QString::number(id + 1);
    const QString index =
        group.isEmpty() ? QString() : QStringLiteral(" in \"%1\"").arg(nativePath(groupIndexPath(group)));
    throw Failure(QStringLiteral("Cannot give the note a new id: the last note id%1, \"%2\", is "
                                 "not a number.")
                      .arg(index, last));
}
