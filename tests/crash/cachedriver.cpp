// Writes the text search's cache of a group's bodies, as the worker does between searches, so
// that a test can kill it anywhere in the write:
//   cachedriver <group folder> <cache file> <highest note id>
// It prints "writing" before the work and "done" once the cache file is written.
#include "store/bodytexts.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    NArray notes;
    for (int id = 1; id <= std::atoi(argv[3]); ++id)
        notes.append(QString::number(id), QStringLiteral("title"));
    BodyTexts texts(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::printf("writing\n");
    std::fflush(stdout);
    const std::vector<quint64> numbers = noteNumbers(notes);
    while (texts.hasWork(true))
        texts.work(&numbers, [] { return false; });
    std::printf("done\n");
    return 0;
}
