// Writes one file through writeFileSafely, so that tests can run the write under fault
// injection or a debugger in a process of its own: writeprobe <path> <content> [checked].
// With "checked" the file must still be the one stamped when the probe started. Exit code 1 and
// the error on standard error when the write fails.
#include "platform/failure.h"
#include "platform/filestamp.h"
#include "platform/safefile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool checked = argc == 4 && std::strcmp(argv[3], "checked") == 0;
    if (argc != 3 && !checked)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray content(argv[2]);
    try {
        if (checked)
            writeFileSafely(path, content, fileStamp(path));
        else
            writeFileSafely(path, content);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
