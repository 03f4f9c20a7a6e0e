/*
 * Checks a loaded list against its index file in two steps: the stamp first, and the entries are
 * read again only when it has moved.
 */
#include "store/changes.h"

#include "platform/programfolder.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"

namespace {
template <typename List, typename ReadAgain>
bool changedSince(const QString& path, FileStamp& stamp, const List& list, ReadAgain readAgain) {
    if (isUnchanged(nativePath(path), stamp))
        return false;
    FileStamp fresh;
    if (readAgain(&fresh) != list)
        return true;
    // Taken only when the entries match: after a real change the old stamp stays, so the next call
    // compares the entries again.
    stamp = fresh;
    return false;
}
} // namespace

bool NotesIndexChanged(const QString& group) {
    return changedSince(groupIndexPath(group), NotesStamp, Notes,
                        [&](FileStamp* fresh) { return ReadNotesIndex(group, fresh); });
}

bool GroupsIndexChanged() {
    return changedSince(rootIndexPath(), GroupsStamp, Groups,
                        [](FileStamp* fresh) { return ReadGroupsIndex(fresh); });
}
