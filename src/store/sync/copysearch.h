#pragma once

#include "store/sync/mergecopies.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <memory>

class FolderEntries;

// Looks through the store's folders for what a sync engine leaves there: conflict copies of
// the indexes and bodies, and folders of groups. A folder is read a slice of names at a time
// between the window's events, so that a folder of a million notes holds up neither the first
// painted list nor a keystroke. What was found is told once every folder asked for is read.
class ConflictSearch : public QObject {
    Q_OBJECT

public:
    explicit ConflictSearch(QObject* parent = nullptr);
    ~ConflictSearch() override;

    // Reads the notes folder and the folders of these groups.
    void look(const QStringList& groups);
    // The same once the store has been quiet for a while: a sync engine writes the versions
    // that belong together as several files, and a copy is merged with the others of its kind.
    // A store that stays busy is looked at a few seconds after its first change all the same.
    void lookWhenQuiet(const QStringList& groups);
    // Tells what was last found again a little later: for a listener that cannot take it now.
    void tellLater();
    // Copies at these native paths are left out of what is found from now on.
    void passOver(const QList<Unmerged>& copies);
    // Whether the notes folder holds a copy of the root index that is still to be merged: a
    // look of that folder alone, which holds a name for each group.
    bool holdsRootCopy() const;

    // How many names are read in one go: about 5 ms of a small machine.
    static constexpr int kSlice = 20000;

signals:
    void found(const FoundCopies& copies);

private:
    void readSlice();
    bool openNextFolder();
    void take(const QString& name);

    QStringList m_pending; // groups whose folders are to be read
    bool m_rootPending = false;
    QStringList m_quietGroups;
    std::unique_ptr<FolderEntries> m_entries;
    QString m_folder;    // native, of the folder being read
    QString m_group;     // whose folder it is; empty for the notes folder
    FoundCopies m_found; // of the reading under way
    FoundCopies m_told;  // the last told
    QSet<QString> m_passedOver;
    QTimer m_slice;
    QTimer m_quiet;
    QElapsedTimer m_waiting; // since the first change the quiet look waits for
    QTimer m_again;
};
