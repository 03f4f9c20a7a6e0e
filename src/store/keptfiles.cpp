#include "store/keptfiles.h"

#include "platform/failure.h"
#include "platform/folderentries.h"
#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "platform/textcodec.h"
#include "store/paths.h"
#include "store/sync/copynames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {
constexpr qsizetype kTimeLength = 15;   // "yyyyMMdd-HHmmss"
constexpr qsizetype kRandomLength = 16; // hexadecimal digits
constexpr qsizetype kNameLength = kTimeLength + 1 + kRandomLength;
const QString kRecordSuffix = QStringLiteral(".txt");
const QString kVersionsSuffix = QStringLiteral(".versions");
// A record bigger than this is no record the program wrote.
constexpr qsizetype kLargestRecord = qsizetype(64) * 1024;

bool isHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// The record read as a whole, or why not.
// buffer is one of kLargestRecord + 1 bytes, made once for all the records a reader reads.
QString readRecord(FolderReader& reader, const QString& name, const QString& kind,
                   const QStringList& required, QByteArray& buffer, RecordFields& fields) {
    if (!reader.open(name))
        return QStringLiteral("Its record \"%1\" is not a plain file that can be read.").arg(name);
    const qsizetype size = reader.read(buffer.data(), buffer.size());
    reader.close();
    if (size < 0)
        return QStringLiteral("Its record \"%1\" cannot be read.").arg(name);
    if (size > kLargestRecord)
        return QStringLiteral("Its record \"%1\" is too large to be one.").arg(name);
    const QStringList lines =
        decodeUtf8(QByteArrayView(buffer.constData(), size)).split(QStringLiteral("\r\n"));
    if (lines.size() < 2 || lines.front() != kind || !lines.back().isEmpty())
        return QStringLiteral("Its record \"%1\" is damaged.").arg(name);
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        if (equals > 0)
            fields.insert(lines[i].left(equals), lines[i].mid(equals + 1));
    }
    for (const QString& key : required) {
        if (!fields.contains(key))
            return QStringLiteral("Its record \"%1\" lacks the %2.").arg(name, key);
    }
    return {};
}

// The entry a name belongs to, and what of it the name is.
enum class Part { File, Record, Remnant, Versions, None };

// A conflict copy that a sync engine made of an entry's file or record (another computer
// changed it too, or a hand did) is kept as an entry of its own beside the one it copies, so
// that the text it holds is listed, never passed over as a foreign file. Every engine appends
// the extension after its own words, so that the copies of a file and of its record made at
// the same conflict pair up: "<entry>.sync-conflict-<when>" and "<entry>.sync-conflict-<when>.txt".
Part copyPartOf(const QString& name, QString& entry, QString& copyOf) {
    if (!mayBeConflictCopy(name))
        return Part::None;
    const std::optional<ConflictCopy> copy = parseConflictCopy(name);
    if (!copy)
        return Part::None;
    if (copy->original == entry) {
        copyOf = std::exchange(entry, name);
        return Part::File;
    }
    if (copy->original == recordName(entry) && name.endsWith(kRecordSuffix)) {
        copyOf = std::exchange(entry, name.chopped(kRecordSuffix.size()));
        return Part::Record;
    }
    return Part::None;
}

Part partOf(const QString& name, QString& entry, QDateTime& kept, QString& copyOf) {
    entry = name.left(kNameLength);
    const std::optional<QDateTime> time = entryTime(entry);
    if (!time)
        return Part::None;
    kept = *time;
    if (name.size() == kNameLength)
        return Part::File;
    const QStringView rest = QStringView(name).mid(kNameLength);
    if (rest == kRecordSuffix)
        return Part::Record;
    if (rest.startsWith(kRecordSuffix + QLatin1Char('.')) && !mayBeConflictCopy(rest))
        return Part::Remnant;
    if (rest == kVersionsSuffix)
        return Part::Versions;
    return copyPartOf(name, entry, copyOf);
}

// Removes the plain file at path; empty when it is gone, also when it was not there.
QString removePlainFile(const QString& path) {
    try {
        if (!isPlainFile(QStringLiteral("Cannot delete file"), path))
            return {};
    } catch (const Failure& failure) {
        return failure.text();
    }
    QFile file(path);
    if (file.remove())
        return {};
    return QStringLiteral("Cannot delete file \"%1\": %2").arg(path, file.errorString());
}

// Removes the entries of a folder of versions carried along with a trash entry, then the
// folder; empty when it is gone, also when it was not there. A link there is left alone.
QString removeCarriedVersions(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink() || info.isJunction())
        return {};
    for (const KeptEntry& entry : listKeptNames(folder).entries) {
        if (QString reason = removeKeptEntry(folder, entry); !reason.isEmpty())
            return reason;
    }
    errno = 0;
    if (QDir().rmdir(folder))
        return {};
    return QStringLiteral("Cannot delete folder \"%1\": %2")
        .arg(QDir::toNativeSeparators(folder), systemReason(errno == 0 ? ENOTEMPTY : errno));
}
} // namespace

QString keptFolder(const QStringList& levels, bool make) {
    QString folder = nativePath(notesFolder());
    for (const QString& level : levels) {
        folder = QDir(folder).filePath(level);
        const QFileInfo info(folder);
        if (info.isSymLink() || info.isJunction())
            fail(QStringLiteral("Cannot keep files in"), QDir::toNativeSeparators(folder),
                 QStringLiteral("The folder is a link to another place"));
        errno = 0;
        if (make && !info.exists() && !QDir().mkdir(folder))
            fail(QStringLiteral("Cannot create folder"), QDir::toNativeSeparators(folder),
                 systemReason(errno == 0 ? ENOTDIR : errno));
    }
    return QDir::toNativeSeparators(folder);
}

QString newEntryName(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(kRandomLength, QLatin1Char('0'));
}

std::optional<QDateTime> entryTime(QStringView name) {
    if (name.size() != kNameLength || name[8] != QLatin1Char('-') ||
        name[kTimeLength] != QLatin1Char('-'))
        return std::nullopt;
    if (!std::all_of(name.begin() + kTimeLength + 1, name.end(), isHexDigit))
        return std::nullopt;
    // Read by hand: every name of a trash of 100,000 notes is looked at, and a read through a
    // format costs more than the rest of the listing; read in local time, an hour that a change
    // to summer time skips would be no time at all.
    const auto number = [&](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9'))
                return -1;
            value = value * 10 + (name[i].unicode() - '0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(9, 2), number(11, 2), number(13, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

QString recordName(const QString& entry) {
    return entry + kRecordSuffix;
}

QString carriedVersionsName(const QString& entry) {
    return entry + kVersionsSuffix;
}

QByteArray recordBytes(const QString& kind, const RecordFields& fields) {
    QString text = kind + QStringLiteral("\r\n");
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        QString value = field.value();
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += field.key() + QLatin1Char('=') + value + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString recordTime(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseRecordTime(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

KeptListing listKeptNames(const QString& folder) {
    KeptListing listing;
    QHash<QString, KeptEntry> entries;
    FolderEntries names(folder);
    const auto any = [](const char*, size_t) { return true; };
    while (names.next(4096, any, [&](const QString& name) {
        QString entryName;
        QDateTime kept;
        QString copyOf;
        const Part part = partOf(name, entryName, kept, copyOf);
        if (part == Part::None) {
            listing.foreign.append(name);
            return;
        }
        KeptEntry& entry = entries[entryName];
        entry.name = entryName;
        entry.kept = kept;
        entry.copyOf = copyOf;
        if (part == Part::File)
            entry.hasFile = true;
        else if (part == Part::Record)
            entry.hasRecord = true;
        else if (part == Part::Remnant)
            entry.remnants.append(name);
    })) {
    }
    listing.entries.reserve(entries.size());
    for (KeptEntry& entry : entries) {
        if (!entry.hasRecord)
            entry.fault =
                QStringLiteral("Its record \"%1\" is missing.").arg(recordName(entry.name));
        listing.entries.append(std::move(entry));
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const KeptEntry& a, const KeptEntry& b) { return a.name > b.name; });
    listing.foreign.sort();
    return listing;
}

KeptListing listKeptEntries(const QString& folder, const QString& kind,
                            const QStringList& required) {
    KeptListing listing = listKeptNames(folder);
    KeptRecordReader records(folder, kind, required);
    for (KeptEntry& entry : listing.entries)
        records.read(entry);
    return listing;
}

KeptRecordReader::KeptRecordReader(const QString& folder, const QString& kind,
                                   const QStringList& required)
    : m_reader(folder), m_kind(kind), m_required(required),
      m_buffer(kLargestRecord + 1, Qt::Uninitialized) {}

void KeptRecordReader::read(KeptEntry& entry) {
    if (entry.hasRecord)
        readFrom(recordName(entry.name), entry);
}

void KeptRecordReader::readFrom(const QString& record, KeptEntry& entry) {
    entry.fault = readRecord(m_reader, record, m_kind, m_required, m_buffer, entry.fields);
}

bool isExpirable(const KeptEntry& entry) {
    return entry.fault.isEmpty() || (!entry.hasFile && !entry.hasRecord);
}

QString removeKeptEntry(const QString& folder, const KeptEntry& entry) {
    const QDir dir(folder);
    if (QString reason = removePlainFile(dir.filePath(entry.name)); !reason.isEmpty())
        return reason;
    if (QString reason = removeCarriedVersions(dir.filePath(carriedVersionsName(entry.name)));
        !reason.isEmpty())
        return reason;
    QStringList rest = entry.remnants;
    rest.prepend(recordName(entry.name));
    for (const QString& name : std::as_const(rest)) {
        if (QString reason = removePlainFile(dir.filePath(name)); !reason.isEmpty())
            return reason;
    }
    return {};
}
