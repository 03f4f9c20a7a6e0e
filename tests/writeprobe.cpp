// Writes one file through writeFileSafely, so that tests can run the write under fault
// injection in a process of its own: writeprobe <path> <content>. Exit code 1 and the error on
// standard error when the write fails.
#include "platform/failure.h"
#include "platform/safefile.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    try {
        writeFileSafely(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
