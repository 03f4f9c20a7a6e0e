#include "store/workrecord.h"

#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/newfile.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/textcodec.h"
#include "store/paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

QByteArray recordBytes(const QStringList& lines) {
    QByteArray bytes;
    for (QString line : lines) {
        line.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += line.toUtf8() + "\r\n";
    }
    return bytes;
}

// The record's lines, the computer's first; none for a file that is no whole record.
std::optional<QStringList> recordLines(const QByteArray& bytes) {
    if (!bytes.endsWith("\r\n"))
        return std::nullopt;
    return decodeUtf8(bytes.chopped(2)).split(QStringLiteral("\r\n"));
}

bool isAnotherComputers(const QByteArray& bytes, const QString& computer) {
    const qsizetype end = bytes.indexOf("\r\n");
    return end >= 0 && decodeUtf8(bytes.left(end)) != computer;
}

bool syncHandle(int handle) {
#ifdef Q_OS_WIN
    return ::_commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}
} // namespace

QString thisComputer() {
    return QSysInfo::machineHostName() + QLatin1Char(' ') +
           QString::fromLatin1(QSysInfo::machineUniqueId());
}

WorkRecord writeWorkRecord(const QString& kind, const QStringList& lines, RecordSync sync) {
    WorkRecord record;
    record.path = nativePath(
        notesFolder() + kind + QLatin1Char(' ') +
        QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0'));
    const QString part = newFilePartPath(record.path);
    QFile file(part);
    // NewOnly: a file, or a link, left at the part's name is never written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(kCannotWrite, record.path, file.errorString());
    // Locked before it has its name: the lock goes with the file through the rename.
    record.lock = HeldLock::onHandle(file.handle());
    const QByteArray bytes = recordBytes(QStringList(thisComputer()) + lines);
    const bool written = file.write(bytes) == bytes.size() && file.flush() &&
                         (sync == RecordSync::Later || syncHandle(file.handle()));
    const QString reason = file.errorString();
    file.close();
    try {
        if (!written || file.error() != QFileDevice::NoError)
            fail(kCannotWrite, record.path, reason);
        moveFileWithoutReplacing(part, record.path);
    } catch (const Failure&) {
        QFile::remove(part);
        throw;
    }
    if (sync == RecordSync::Now) {
        try {
            syncFolder(nativePath(notesFolder()));
        } catch (const Failure&) {
            removeWorkRecord(record);
            throw;
        }
    }
    return record;
}

void removeWorkRecord(WorkRecord& record) {
    if (!record.path.isEmpty())
        QFile::remove(record.path);
    record.path.clear();
    record.lock.release();
}

void settleWorkRecords(const QString& kind, const std::function<bool(const QStringList&)>& settle) {
    const QString folder = nativePath(notesFolder());
    const QStringList names = QDir(folder).entryList({kind + QStringLiteral(" *")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    const QString computer = thisComputer();
    for (const QString& name : names) {
        WorkRecord record{QDir::toNativeSeparators(QDir(folder).filePath(name)), {}};
        std::optional<HeldLock> lock = HeldLock::tryAt(record.path);
        if (!lock)
            continue;
        record.lock = std::move(*lock);
        try {
            const QByteArray bytes = readWholeFile(record.path);
            // newFilePartPath names a record's part by the record's name and a suffix.
            if (name.endsWith(newFilePartPath(QString()))) {
                // Cut short before its rename, so no work began after it; unless it is whole
                // and another computer's, whose sync engine caught it in passage.
                if (!isAnotherComputers(bytes, computer))
                    removeWorkRecord(record);
                continue;
            }
            const std::optional<QStringList> lines = recordLines(bytes);
            if (lines && lines->constFirst() == computer && settle(lines->mid(1)))
                removeWorkRecord(record);
        } catch (const Failure&) {
            // Tried again at the next start.
        }
    }
}
