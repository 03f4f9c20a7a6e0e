// Reads one file through readInPiecesStamped in a process of its own, so that a test can hold
// the read under a debugger: stampprobe <path>. Prints the size its stamp gives and the bytes
// read; exit code 1 and the error on standard error when the read fails.
#include "platform/failure.h"
#include "platform/stampedfile.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    try {
        QByteArray bytes;
        const FileStamp stamp = readInPiecesStamped(QString::fromLocal8Bit(argv[1]), 1 << 16,
                                                    [&](QByteArrayView piece) { bytes += piece; });
        std::printf("stamped %lld, read %lld: %s\n", static_cast<long long>(stamp.size),
                    static_cast<long long>(bytes.size()), bytes.constData());
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
