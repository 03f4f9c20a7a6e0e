#pragma once

#include "platform/filestamp.h"
#include "store/state.h"
#include "store/sync/copynames.h"
#include "store/sync/mergereport.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The group names of the root index as the merge changes them, found by name and by folder key
// in constant time: a root index of ten thousand groups costs a pass over it, not its square.
// Reads the root index (a Failure when it cannot be read); the steps run in the order given,
// and write puts what they changed into the root index.
class RootMerge {
public:
    explicit RootMerge(MergeReport& report);

    void joinNamesOfOneFolder();
    void addNamesOfCopies(const QStringList& names);
    void addFoldersThatCameBack(const QStringList& folders);
    void write();

    GArray groups;

private:
    void setGroups(const GArray& names);
    void append(const QString& name);
    qsizetype groupOfKey(const QString& name) const;
    void join(const QString& from, qsizetype into);
    bool waitsForFolders(const ConflictCopy& copy, const GArray& inCopy) const;
    void dropRemovedElsewhere(const GArray& copy);

    MergeReport& report;
    GArray listed;
    FileStamp stamp;
    QSet<QString> names;
    QHash<QString, qsizetype> byKey; // the first group of each folder key
    QStringList merged;              // paths of the root index's copies that go once it is written
};
