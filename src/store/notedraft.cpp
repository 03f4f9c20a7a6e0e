#include "store/notedraft.h"

#include "platform/failure.h"
#include "platform/heldlock.h"
#include "platform/plainfile.h"
#include "platform/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <limits>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// The file: the mark, then each field as its length in bytes (8 bytes, little-endian) followed
// by its bytes, then a BLAKE2b-256 digest of everything before it. Texts are UTF-16 little-endian,
// the time milliseconds since 1970 UTC. The mark's first byte is not ASCII and it holds CR LF
// and Ctrl+Z, so that a file passed through a text-mode copy no longer reads as a draft.

namespace {
const QByteArray kMark = QByteArrayLiteral("\x89Quillory draft 1\r\n\x1a\n");
const QString kCannotRead = QStringLiteral("Cannot read the draft");
const QString kCannotDelete = QStringLiteral("Cannot delete the draft");
constexpr qsizetype kDigestSize = 32;
constexpr int kFieldCount = 7;
// The editor's text controls count their characters in int: no text it holds, and so no field
// of a draft, is longer than this many bytes of UTF-16.
constexpr quint64 kLongestField = quint64(std::numeric_limits<int>::max()) * 2;

QByteArray littleEndian(quint64 value) {
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArrayView unitsOf(const QString& text) {
    return QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Hands a field to put: its length, then its bytes.
void putField(const PutBytes& put, QByteArrayView bytes) {
    put(littleEndian(quint64(bytes.size())));
    put(bytes);
}

void putText(const PutBytes& put, const QString& text) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    putField(put, unitsOf(text));
#else
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    putField(put, bytes);
#endif
}

// Reads the fields of a file's bytes in order; every read that would go past the end, and a
// text of an odd number of bytes, throws Damaged.
class FieldReader {
public:
    struct Damaged {};

    explicit FieldReader(QByteArrayView bytes) : m_bytes(bytes) {}

    QByteArrayView field() {
        const QByteArrayView length = take(8);
        const quint64 size = qFromLittleEndian<quint64>(length.data());
        if (size > quint64(m_bytes.size() - m_at))
            throw Damaged();
        return take(qsizetype(size));
    }

    QString text() {
        const QByteArrayView bytes = field();
        if (bytes.size() % 2 != 0)
            throw Damaged();
        QString text(bytes.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
        return text;
    }

    qint64 number() {
        const QByteArrayView bytes = field();
        if (bytes.size() != 8)
            throw Damaged();
        return qFromLittleEndian<qint64>(bytes.data());
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView take(qsizetype size) {
        if (size > m_bytes.size() - m_at)
            throw Damaged();
        const QByteArrayView piece = m_bytes.sliced(m_at, size);
        m_at += size;
        return piece;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

const QString kNotADraft = QStringLiteral("The file is not a draft of Quillory");
const QString kNotWhole = QStringLiteral("The file is cut short or damaged");

// Throws the Failure that says why the file is no draft where its mark is not a draft's, or
// its fields, read by their lengths alone, do not end exactly where its digest begins, or one
// is longer than the editor can hold. This reads a few bytes of each field, never the texts:
// a file of gigabytes is not read whole to find that it is no draft.
void checkLayout(const QString& path) {
    QFile file(path);
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::ReadOnly))
        fail(kCannotRead, path, file.errorString());
#else
    const OpenedFile opened = openPlainFile(kCannotRead, path);
    if (!file.open(opened.handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.handle);
        fail(kCannotRead, path, file.errorString());
    }
#endif
    if (file.read(kMark.size()) != kMark)
        fail(kCannotRead, path, kNotADraft);
    const qint64 fieldsEnd = file.size() - kDigestSize;
    qint64 at = kMark.size();
    for (int field = 0; field < kFieldCount; ++field) {
        const QByteArray length =
            at + 8 <= fieldsEnd && file.seek(at) ? file.read(8) : QByteArray();
        const quint64 size =
            length.size() == 8 ? qFromLittleEndian<quint64>(length.constData()) : kLongestField + 1;
        if (size > kLongestField)
            fail(kCannotRead, path, kNotWhole);
        at += 8 + qint64(size);
    }
    if (at != fieldsEnd)
        fail(kCannotRead, path, kNotWhole);
}

NoteDraft decode(const QString& path, QByteArrayView bytes) {
    if (!bytes.startsWith(kMark))
        fail(kCannotRead, path, kNotADraft);
    const qsizetype fieldsEnd = bytes.size() - kDigestSize;
    if (fieldsEnd < kMark.size() ||
        QCryptographicHash::hash(bytes.first(fieldsEnd), QCryptographicHash::Blake2b_256) !=
            bytes.sliced(fieldsEnd).toByteArray())
        fail(kCannotRead, path, kNotWhole);
    try {
        FieldReader reader(bytes.sliced(kMark.size(), fieldsEnd - kMark.size()));
        NoteDraft draft;
        draft.group = reader.text();
        draft.noteId = reader.text();
        draft.storedTitle = reader.text();
        draft.storedBodyDigest = reader.field().toByteArray();
        draft.title = reader.text();
        draft.body = reader.text();
        draft.edited = QDateTime::fromMSecsSinceEpoch(reader.number(), Qt::UTC);
        if (!reader.atEnd())
            throw FieldReader::Damaged();
        return draft;
    } catch (const FieldReader::Damaged&) {
        // A whole file of another layout: written by another version.
        fail(kCannotRead, path, QStringLiteral("The file is a draft of another version"));
    }
}
} // namespace

bool NoteDraft::operator==(const NoteDraft& other) const {
    return group == other.group && noteId == other.noteId && storedTitle == other.storedTitle &&
           storedBodyDigest == other.storedBodyDigest && title == other.title &&
           body == other.body && edited == other.edited;
}

QByteArray textDigest(const QString& text) {
    return QCryptographicHash::hash(unitsOf(text), QCryptographicHash::Blake2b_256);
}

HeldLock writeNoteDraft(const QString& path, const NoteDraft& draft) {
    return writeFileLocked(path, [&](const PutBytes& put) {
        QCryptographicHash digest(QCryptographicHash::Blake2b_256);
        const PutBytes putAndDigest = [&](QByteArrayView bytes) {
            digest.addData(bytes);
            put(bytes);
        };
        putAndDigest(kMark);
        putText(putAndDigest, draft.group);
        putText(putAndDigest, draft.noteId);
        putText(putAndDigest, draft.storedTitle);
        putField(putAndDigest, draft.storedBodyDigest);
        putText(putAndDigest, draft.title);
        putText(putAndDigest, draft.body);
        putField(putAndDigest, littleEndian(quint64(draft.edited.toMSecsSinceEpoch())));
        put(digest.result());
    });
}

FoundDraft readNoteDraft(const QString& path) {
    FoundDraft found;
    try {
        if (!isPlainFile(kCannotRead, path))
            return found;
        const QString action = QStringLiteral("read the draft");
        checkLayout(path);
        found.draft =
            memoryGuarded(action, path, [&] { return decode(path, readWholeFile(path, action)); });
        found.kind = FoundDraft::Kind::Whole;
    } catch (const Failure& failure) {
        found.kind = FoundDraft::Kind::NotWhole;
        found.problem = failure.text();
    }
    return found;
}

void removeNoteDraft(const QString& path) {
    if (!isPlainFile(kCannotDelete, path))
        return;
    QFile file(path);
    if (!file.remove())
        fail(kCannotDelete, path, file.errorString());
}

QString setDraftAside(const QString& path) {
    const QFileInfo draft(path);
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? QStringLiteral("Quillory.damaged.draft")
                                         : QStringLiteral("Quillory.damaged %1.draft").arg(number);
        QString aside = QDir::toNativeSeparators(draft.dir().filePath(name));
        const QFileInfo taken(aside);
        if (taken.exists() || taken.isSymLink())
            continue;
        errno = 0;
        if (!QDir().rename(path, aside))
            fail(QStringLiteral("Cannot set the draft aside"), path,
                 systemReason(errno != 0 ? errno : EEXIST));
        return aside;
    }
}
