#include "store/groupcommands.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "store/groupfolders.h"
#include "store/indexfiles.h"
#include "store/paths.h"
#include "store/state.h"

#include <QFileInfo>

void addGroup(const QString& name) {
    const int previousGroup = ActiveGroup;
    Groups.append(name);
    ActiveGroup = int(Groups.size()) - 1;
    try {
        EnsureGroupFolders();
        const QString folder = nativePath(groupFolderPath(name));
        if (!QFileInfo(folder).isDir())
            fail(QStringLiteral("Cannot create folder"), folder,
                 QStringLiteral("The file system refused it"));
        WriteGroupsIndex(Groups, &GroupsStamp);
    } catch (...) {
        // The group is not in the root index: the lists stay as the menu and the disk show them.
        Groups.removeLast();
        ActiveGroup = previousGroup;
        throw;
    }
}

RemovedGroup removeGroup(const QString& name, CommandProgress& progress) {
    // The folder goes aside before the root index lets go of the group: a folder that cannot be
    // removed keeps its group, and a crash in between leaves the group listed without notes,
    // never notes that no group lists. The lists change once the root index has.
    RemovedGroup removed{name, Groups.indexOf(name), {}};
    const auto unlist = [&] {
        GArray remaining = Groups;
        remaining.removeAt(removed.place);
        WriteGroupsIndex(remaining, &GroupsStamp);
        Groups = remaining;
        if (ActiveGroup == Groups.size())
            --ActiveGroup;
    };
    removed.files = RemoveGroupFolder(name, unlist, [&](qsizetype done, qsizetype total) {
        if (done == 0)
            progress.stage(QStringLiteral("Deleting the files of \"%1\"").arg(name), total);
        else
            progress.tick();
    });
    return removed;
}
