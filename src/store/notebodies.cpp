/*
 * Converts note text between its in-memory form and its body file, and deletes or duplicates such
 * files. Saving and loading mirror each other: one adds the mark and CR LF, the other strips the
 * mark and leaves LF. Both let a Failure reach the caller, while deleting and copying catch it and
 * pass its text on through reason. The stamp a load gives can be handed to a later save as
 * expected.
 */
#include "store/notebodies.h"

#include "platform/duplicatefile.h"
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/programfolder.h"
#include "platform/safefile.h"
#include "platform/stampedfile.h"
#include "platform/textcodec.h"
#include "store/paths.h"

#include <QFile>

namespace {
// Turns every line break (CR LF, LF, lone CR) into the given one.
QString withLineBreaks(const QString& text, QLatin1String lineBreak) {
    QString result;
    // Room for one more character per 16: 1600 characters reserve 1700. Text with more breaks
    // still fits, since append grows the string.
    result.reserve(text.size() + text.size() / 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            result.append(lineBreak);
            // Skips the LF of a pair, so that "a\r\n\r\nb" gives two breaks, not four.
            if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            result.append(c);
        }
    }
    return result;
}
} // namespace

QByteArray noteBodyBytes(const QString& text) {
    return QByteArray("\xEF\xBB\xBF") + withLineBreaks(text, QLatin1String("\r\n")).toUtf8();
}

FileStamp SaveNoteBody(const QString& group, const QString& id, const QString& text,
                       const FileStamp* expected) {
    const QByteArray bytes = noteBodyBytes(text);
    return writeFileStamped(
        nativePath(noteBodyPath(group, id)), [&](const PutBytes& put) { put(bytes); }, expected);
}

QString LoadNoteBody(const QString& group, const QString& id, FileStamp* stamp) {
    const QString path = nativePath(noteBodyPath(group, id));
    const QString action = QStringLiteral("read the note");
    return memoryGuarded(action, path, [&] {
        FileStamp read;
        QByteArray bytes = readWholeFileStamped(path, read, action);
        // Set only after the read succeeded: a failed read leaves the caller's stamp as it was.
        if (stamp)
            *stamp = read;
        // The mark is optional: a file without it loads whole.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // Only the one mark goes: a U+FEFF right after it is text.
        return withLineBreaks(decodeUtf8(bytes), QLatin1String("\n"));
    });
}

bool DeleteNoteBody(const QString& group, const QString& id, QString* reason) {
    try {
        const QString path = nativePath(noteBodyPath(group, id));
        if (!fileStamp(path).exists)
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        if (reason)
            *reason = QStringLiteral("Cannot delete file \"%1\": %2").arg(path, file.errorString());
    } catch (const Failure& failure) {
        if (reason)
            *reason = failure.text();
    }
    return false;
}

std::optional<Duplicate> CopyNoteFile(const QString& source, const QString& target,
                                      bool failIfExists, QString* reason) {
    try {
        const QString to = nativePath(target);
        // Thrown inside the try, so an existing target also ends as a reason and an empty result.
        if (failIfExists && fileStamp(to).exists)
            fail(QStringLiteral("Cannot copy to file"), to, QStringLiteral("The file exists"));
        return duplicateFile(nativePath(source), to);
    } catch (const Failure& failure) {
        if (reason)
            *reason = failure.text();
    }
    return std::nullopt;
}
