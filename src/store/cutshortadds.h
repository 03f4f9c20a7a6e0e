#pragma once

#include "store/notetable.h"
#include "store/workrecord.h"

#include <QList>
#include <QString>

// Bodies of new notes are written before the index that lists them (see writeBodiesThenIndex),
// so a kill between the two leaves bodies that no index lists, and with them the titles, which
// only the index was to hold. The record of an add at work names the group, each new body's id
// and title, and what the next start does with a body left unlisted.

enum class WhenCutShort {
    Listed,  // the note is listed under its title: the editor's save
    Trashed, // the body goes into the trash: a merge, which runs again on the copies still there
};

// Writes the record of an add of the bodies of ids to group, titled as rows (the index about
// to be written) titles them. Unsynced: a kill leaves it, a power cut may lose it. Throws a
// Failure naming the file.
WorkRecord writeAddingRecord(const QString& group, const NArray& rows, const QStringList& ids,
                             WhenCutShort whenCutShort);

// Settles every add that this computer began and did not finish (see settleWorkRecords): a
// body that the record names and that its group's index does not list is listed at the end of
// it, under its title (its first line where its title was empty), or goes into the trash, as
// the record says. A body that another computer's add wrote is in passage, waiting for its
// index, and is never touched. What cannot be settled now stays for the next start.
void SettleCutShortAdds();
