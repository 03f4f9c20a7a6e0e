/*
 * Turns a text that no save replaced into a version of a note. Both functions hand KeepOtherText a
 * digest and a callback that puts the content at the path it is given: one links an existing file
 * there, the other writes new bytes.
 */
#include "store/otherversions.h"

#include "platform/contentdigest.h"
#include "platform/failure.h"
#include "platform/movefile.h"
#include "platform/newfile.h"
#include "platform/plainfile.h"
#include "platform/programfolder.h"
#include "store/notebodies.h"
#include "store/paths.h"
#include "store/versions.h"

bool KeepCopyAsVersion(const QString& group, const QString& id, const QString& copy,
                       const QString& title, const QDateTime& now) {
    try {
        return KeepOtherText(group, id, digestOfFile(copy), title, now, [&](const QString& kept) {
            return linkFileWithoutReplacing(copy, kept);
        });
    } catch (const Failure&) {
        return false;
    }
}

bool KeepTextAsVersion(const QString& group, const QString& id, const QString& title,
                       const QString& text, const QDateTime& when) {
    // The digest is taken of the bytes a body file would hold, so it can be compared with that of
    // the stored body.
    const QByteArray bytes = noteBodyBytes(text);
    ContentDigest digest;
    digest.add(bytes);
    const QString body = nativePath(noteBodyPath(group, id));
    // The plain file test comes first, so a missing body is not digested and the text goes on to
    // be kept.
    if (isPlainFile(QStringLiteral("Cannot keep the text of"), body) &&
        digestOfFile(body) == digest.value())
        return false;
    return KeepOtherText(group, id, digest.value(), title, when, [&](const QString& kept) {
        writeNewFile(kept, bytes, NewFileSync::Now);
        return true;
    });
}
