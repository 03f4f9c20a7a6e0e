#include "store/sync/mergecopies.h"

#include "platform/failure.h"
#include "platform/guard.h"
#include "platform/programfolder.h"
#include "store/paths.h"
#include "store/sync/groupcopies.h"
#include "store/sync/rootmerge.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {
// Runs a part of the merge. A failed write leaves the copies the part merges where they are,
// named in the report; a change by another program asks for the merge to run again.
template <typename Part>
void mergePart(MergeReport& report, const QString& folder, const QString& group,
               const QStringList& names, Part part) {
    try {
        part();
    } catch (const FileChanged&) {
        report.lookAgain = true;
    } catch (const Failure& failure) {
        for (const QString& name : names)
            report.unmerged.append({QDir::toNativeSeparators(folder + QLatin1Char('/') + name),
                                    group, failure.text()});
        if (names.isEmpty())
            report.unmerged.append({folder, group, failure.text()});
    }
}
} // namespace

namespace {
// How far a merge is, each copy found weighing the same; throws MergeStopped once the one who
// is told says to stop.
class Steps {
public:
    Steps(const FoundCopies& found, const MergeProgress& progress) : progress(progress) {
        total = found.root.size();
        for (const QStringList& names : found.groups)
            total += names.size();
    }

    void at(double copies) const {
        if (progress && !progress(total > 0 ? std::min(1.0, copies / double(total)) : 1.0))
            throw MergeStopped();
    }
    void add(qsizetype copies) {
        done += copies;
        at(double(done));
    }
    // What a part of the merge that takes these copies tells as it goes.
    MergeProgress part(qsizetype copies) const {
        return [this, copies](double fraction) {
            at(double(done) + fraction * double(copies));
            return true;
        };
    }

private:
    const MergeProgress& progress;
    qsizetype total = 0;
    qsizetype done = 0;
};

// The root index first, since it names the groups whose copies are merged after it.
void mergeFound(const FoundCopies& found, MergeReport& report, Steps& steps) {
    steps.add(0);
    RootMerge root(report);
    mergePart(report, QFileInfo(nativePath(rootIndexPath())).absolutePath(), QString(), found.root,
              [&] {
                  root.joinNamesOfOneFolder();
                  root.addNamesOfCopies(found.root);
                  root.addFoldersThatCameBack(found.folders);
                  root.write();
              });
    steps.add(found.root.size());
    if (report.lookAgain)
        return;
    for (const QString& group : std::as_const(root.groups)) {
        const QStringList names = found.groups.value(group);
        if (!names.isEmpty())
            mergePart(report, nativePath(groupFolderPath(group)), group, names,
                      [&] { mergeGroupCopies(group, names, report, steps.part(names.size())); });
        steps.add(names.size());
    }
}
} // namespace

MergeReport mergeConflictCopies(const FoundCopies& found, const MergeProgress& progress) {
    MergeReport report;
    const std::optional<QString> failure = failureOf([&] {
        Steps steps(found, progress);
        try {
            mergeFound(found, report, steps);
        } catch (const MergeStopped&) {
            report.stopped = true;
        }
    });
    if (failure) {
        report = MergeReport();
        report.failure = *failure;
    }
    return report;
}
