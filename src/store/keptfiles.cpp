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
#include <cstring>
#include <utility>
#include <vector>

namespace {
constexpr qsizetype kTimeLength = 15;   // "yyyyMMdd-HHmmss"
constexpr qsizetype kRandomLength = 16; // hexadecimal digits
constexpr qsizetype kNameLength = kTimeLength + 1 + kRandomLength;
const QString kRecordSuffix = QStringLiteral(".txt");
const QString kVersionsSuffix = QStringLiteral(".versions");
// A record bigger than this is no record the program wrote.
constexpr qsizetype kLargestRecord = qsizetype(64) * 1024;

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

// One name of an entry's, told by its bytes: the entry's time as the number its digits make
// (yyyyMMddHHmmss), its random part, and what of the entry the name is.
struct NamePart {
    quint64 time = 0;
    quint64 random = 0;
    Part part = Part::None;
    int remnant = -1; // the remnant's name, where it is one
};

// Whether the name's first bytes are an entry's name: they fill part's time and random part
// then. Read by hand: every name of a trash of 100,000 notes is looked at, and a read through a
// format costs more than the rest of the listing; read in local time, an hour that a change to
// summer time skips would be no time at all.
bool readEntryName(const char* utf8, size_t size, NamePart& part) {
    if (size < size_t(kNameLength) || utf8[8] != '-' || utf8[kTimeLength] != '-')
        return false;
    int fields[6];
    const int ends[6] = {4, 6, 8, 11, 13, 15};
    int at = 0;
    for (int field = 0; field < 6; ++field) {
        int value = 0;
        for (; at < ends[field]; ++at) {
            if (at == 8)
                ++at;
            if (utf8[at] < '0' || utf8[at] > '9')
                return false;
            value = value * 10 + (utf8[at] - '0');
            part.time = part.time * 10 + quint64(utf8[at] - '0');
        }
        fields[field] = value;
    }
    for (at = kTimeLength + 1; at < kNameLength; ++at) {
        const char c = utf8[at];
        if (c >= '0' && c <= '9')
            part.random = part.random << 4 | quint64(c - '0');
        else if (c >= 'a' && c <= 'f')
            part.random = part.random << 4 | quint64(c - 'a' + 10);
        else
            return false;
    }
    return QDate::isValid(fields[0], fields[1], fields[2]) &&
           QTime::isValid(fields[3], fields[4], fields[5]);
}

QString entryNameOf(const NamePart& part) {
    char name[kNameLength];
    quint64 time = part.time;
    for (qsizetype at = kTimeLength - 1; at >= 0; --at) {
        if (at == 8) {
            name[at] = '-';
            continue;
        }
        name[at] = char('0' + time % 10);
        time /= 10;
    }
    name[kTimeLength] = '-';
    quint64 random = part.random;
    for (qsizetype at = kNameLength - 1; at > kTimeLength; --at) {
        name[at] = "0123456789abcdef"[random & 15];
        random >>= 4;
    }
    return QString::fromLatin1(name, kNameLength);
}

QDateTime timeOf(quint64 digits) {
    const auto take = [&](int count) {
        int value = 0, scale = 1;
        for (int i = 0; i < count; ++i, digits /= 10)
            value += int(digits % 10) * scale, scale *= 10;
        return value;
    };
    const int second = take(2), minute = take(2), hour = take(2);
    const int day = take(2), month = take(2), year = take(4);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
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
    // Beyond Latin-1 a character becomes "?", which no entry's name holds.
    const QByteArray bytes = name.toLatin1();
    NamePart part;
    if (name.size() != kNameLength || !readEntryName(bytes.constData(), size_t(bytes.size()), part))
        return std::nullopt;
    return timeOf(part.time);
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
    std::vector<NamePart> parts;
    QStringList remnants;
    QHash<QString, KeptEntry> copies; // a sync engine's, by their own names
    FolderEntries names(folder);
    // Entries' names are told by their bytes, no text made of them: a trash of 100,000 notes
    // holds 200,000 names. Remnants, carried versions, conflict copies and foreign names, which
    // are few, come as text.
    const auto takeEntryPart = [&](const char* utf8, size_t size) {
        NamePart part;
        if (!readEntryName(utf8, size, part))
            return true;
        if (size == size_t(kNameLength))
            part.part = Part::File;
        else if (size == size_t(kNameLength + kRecordSuffix.size()) &&
                 std::memcmp(utf8 + kNameLength, ".txt", 4) == 0)
            part.part = Part::Record;
        else
            return true;
        parts.push_back(part);
        return false;
    };
    while (names.next(4096, takeEntryPart, [&](const QString& name) {
        QString entryName;
        QDateTime kept;
        QString copyOf;
        const Part part = partOf(name, entryName, kept, copyOf);
        if (part == Part::None) {
            listing.foreign.append(name);
            return;
        }
        if (!copyOf.isEmpty()) {
            KeptEntry& copy = copies[entryName];
            copy.name = entryName;
            copy.kept = kept;
            copy.copyOf = copyOf;
            copy.hasFile = copy.hasFile || part == Part::File;
            copy.hasRecord = copy.hasRecord || part == Part::Record;
            return;
        }
        const QByteArray utf8 = entryName.toUtf8();
        NamePart named;
        if (!readEntryName(utf8.constData(), size_t(utf8.size()), named)) {
            listing.foreign.append(name);
            return;
        }
        named.part = part;
        if (part == Part::Remnant) {
            named.remnant = int(remnants.size());
            remnants.append(name);
        }
        parts.push_back(named);
    })) {
    }
    // Newest first, as the names sort: the time's digits, then the random ones.
    std::sort(parts.begin(), parts.end(), [](const NamePart& a, const NamePart& b) {
        return a.time != b.time ? a.time > b.time : a.random > b.random;
    });
    const auto sameEntry = [](const NamePart& a, const NamePart& b) {
        return a.time == b.time && a.random == b.random;
    };
    qsizetype count = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        count += i == 0 || !sameEntry(parts[i - 1], parts[i]) ? 1 : 0;
    listing.entries.reserve(count);
    for (size_t i = 0; i < parts.size();) {
        KeptEntry entry;
        entry.name = entryNameOf(parts[i]);
        entry.kept = timeOf(parts[i].time);
        const NamePart& first = parts[i];
        for (; i < parts.size() && sameEntry(parts[i], first); ++i) {
            if (parts[i].part == Part::File)
                entry.hasFile = true;
            else if (parts[i].part == Part::Record)
                entry.hasRecord = true;
            else if (parts[i].part == Part::Remnant)
                entry.remnants.append(remnants[parts[i].remnant]);
        }
        listing.entries.append(std::move(entry));
    }
    if (!copies.isEmpty()) {
        for (KeptEntry& copy : copies)
            listing.entries.append(std::move(copy));
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const KeptEntry& a, const KeptEntry& b) { return a.name > b.name; });
    }
    for (KeptEntry& entry : listing.entries) {
        if (!entry.hasRecord)
            entry.fault =
                QStringLiteral("Its record \"%1\" is missing.").arg(recordName(entry.name));
    }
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
