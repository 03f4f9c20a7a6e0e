// Holds the lock of one file in a process of its own, as another running program would:
// lockholder <path>. Writes "held" once it holds the lock and keeps it until its standard input
// closes or it is killed. Exit code 1 when another lock holds the file.
#include "platform/heldlock.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::optional<HeldLock> lock = HeldLock::tryAt(QString::fromLocal8Bit(argv[1]));
    if (!lock || !lock->isHeld())
        return 1;
#ifdef Q_OS_WIN
    // The tests read "held\n" on every system: no CR before the line's end.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
