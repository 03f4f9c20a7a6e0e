// Reads one of the store's files in a process of its own with little address space to spare,
// so that tests can see what running out of memory while reading says:
//   readprobe <program folder> <index|note|settings> <megabytes to spare>
// The group index and the note 1 of the group Default are read; the settings are read by
// writing them. Exit code 1 and the error on standard error when the read fails.
#include "platform/failure.h"
#include "platform/programfolder.h"
#include "settings/settings.h"
#include "store/indexfiles.h"
#include "store/notebodies.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
// The address space the process holds now, in bytes.
rlim_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * rlim_t(sysconf(_SC_PAGESIZE));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    const QByteArray what(argv[2]);
    const rlim_t limit = addressSpaceInUse() + rlim_t(std::atoll(argv[3])) * 1024 * 1024;
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0)
        return 2;
    try {
        if (what == "index")
            ReadNotesIndex(QStringLiteral("Default"));
        else if (what == "note")
            LoadNoteBody(QStringLiteral("Default"), QStringLiteral("1"));
        else if (what == "settings")
            writeSettings(0, {}, false, false);
        else
            return 2;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
