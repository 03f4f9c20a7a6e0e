/*
 * Builds the store's paths from one shared prefix, each function extending the result of a broader
 * one, so the checks on a group name also cover its index and its bodies. The prefix must end in a
 * separator, since names are joined straight onto it: "Notes\" gives "Notes\Index.txt" under the
 * program folder.
 */
#include "store/paths.h"

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString notesPrefix = QStringLiteral("Notes\\");
} // namespace

void setNotesPrefix(const QString& prefix) {
    notesPrefix = prefix;
}

QString notesFolder() {
    if (QDir::isAbsolutePath(nativePath(notesPrefix)))
        return notesPrefix;
    return programFolder() + notesPrefix;
}

QString rootIndexPath() {
    return notesFolder() + QStringLiteral("Index.txt");
}

QString groupFolderPath(const QString& group) {
    // Checked before the name is joined to a path, so a name such as ".." never reaches the file
    // system.
    if (!isPortableFolderName(group))
        throw Failure(QStringLiteral("The group name \"%1\" in \"%2\" cannot be a folder name; "
                                     "a group name may not hold %3 or control characters, nor "
                                     "be \".\", \"..\" or a device name such as CON.")
                          .arg(group, nativePath(rootIndexPath()), forbiddenNameCharacters()));
    QString folder = notesFolder() + group;
    const QFileInfo info(nativePath(folder));
    // A folder that does not exist yet passes, being neither kind of link.
    if (info.isSymLink() || info.isJunction())
        throw Failure(QStringLiteral("The folder of the group \"%1\", \"%2\", is a link to another "
                                     "place; notes are kept only inside the notes folder.")
                          .arg(group, nativePath(folder)));
    return folder;
}

QString groupIndexPath(const QString& group) {
    return groupFolderPath(group) + QStringLiteral("\\Index.txt");
}

QString noteBodyPath(const QString& group, const QString& id) {
    // If the group is refused too, its Failure is the one thrown, as the message asks for the
    // group's index path.
    if (!isNoteId(id))
        throw Failure(QStringLiteral("The note id \"%1\" in \"%2\" is not a number.")
                          .arg(id, nativePath(groupIndexPath(group))));
    return groupFolderPath(group) + QLatin1Char('\\') + id;
}
