#include "commands.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {
const int kTitleLength = 30;
const int kNewestBodies = 1000;
// Titles with a non-ASCII word, in percent: enough that decoding and case mapping leave their
// ASCII fast paths now and then, as they would on real notes.
const unsigned kNonAsciiPercent = 3;

const char* const kWords[] = {
    "apple",    "river",    "lantern", "harbor",  "meeting",  "budget",  "garden",  "window",
    "recipe",   "travel",   "invoice", "letter",  "summer",   "winter",  "project", "draft",
    "review",   "station",  "market",  "kitchen", "holiday",  "report",  "monday",  "friday",
    "shopping", "list",     "ideas",   "notes",   "call",     "phone",   "address", "birthday",
    "doctor",   "school",   "train",   "ticket",  "music",    "movie",   "book",    "chapter",
    "office",   "printer",  "server",  "backup",  "password", "plan",    "week",    "month",
    "coffee",   "tea",      "bread",   "cheese",  "paint",    "bicycle", "repair",  "insurance",
    "tax",      "contract", "rent",    "house",   "car",      "parking", "quarter", "summary",
};
const char* const kNonAsciiWords[] = {
    "Straße", "Ärger", "Übersicht", "Größe", "café", "naïve", "Øresund", "Łódź", "Ελλάδα", "Москва",
};

template <typename T, std::size_t N> constexpr std::size_t countOf(T (&)[N]) {
    return N;
}

// The generator is plain std::mt19937 reduced by modulo, so the same seed gives the same files
// with every standard library.
class Words {
public:
    explicit Words(std::uint32_t seed) : rng(seed) {}

    QString title() {
        QString text;
        text.reserve(kTitleLength + 16);
        if (rng() % 100 < kNonAsciiPercent)
            text = QString::fromUtf8(kNonAsciiWords[rng() % countOf(kNonAsciiWords)]);
        while (text.size() < kTitleLength) {
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += QLatin1String(kWords[rng() % countOf(kWords)]);
        }
        text.truncate(kTitleLength);
        // A title cut right after a word would end in a space; real titles rarely do.
        if (text.endsWith(QLatin1Char(' ')))
            text[kTitleLength - 1] = QLatin1Char('s');
        return text;
    }

private:
    std::mt19937 rng;
};

void writePlainFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw UsageError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}
} // namespace

// generate <folder> <count> [seed] [bodies]: a program folder holding the root index with the
// groups "Default" and "Other", Default's index with <count> notes, ids 1..count, and the bodies
// of the newest <bodies> notes (kNewestBodies unless given), which the list shows at its top; Other
// is empty. The operations measured on notes work on those at the top; the text search reads a
// group where every note has its body.
int runGenerate(const QStringList& args) {
    const QString folder = argumentAt(args, 0, "folder");
    const int count = positiveArgument(args, 1, "count");
    const std::uint32_t seed = args.size() > 2 ? args[2].toUInt() : 20240611u;
    const int bodies = args.size() > 3 ? positiveArgument(args, 3, "bodies") : kNewestBodies;

    const QString groupFolder = folder + QStringLiteral("/Notes/Default");
    if (!QDir().mkpath(groupFolder))
        throw UsageError{QStringLiteral("cannot create %1").arg(groupFolder)};
    if (!QDir().mkpath(folder + QStringLiteral("/Notes/Other")))
        throw UsageError{QStringLiteral("cannot create %1/Notes/Other").arg(folder)};
    writePlainFile(folder + QStringLiteral("/Notes/Index.txt"),
                   QByteArrayLiteral("Default\r\nOther\r\n"));

    Words words(seed);
    QByteArray index;
    index.reserve(qsizetype(count) * (kTitleLength + 12));
    for (int id = 1; id <= count; ++id) {
        index += QByteArray::number(id);
        index += ':';
        index += words.title().toUtf8();
        index += "\r\n";
    }
    const QString indexPath = groupFolder + QStringLiteral("/Index.txt");
    writePlainFile(indexPath, index);
    for (int id = std::max(1, count - bodies + 1); id <= count; ++id)
        writePlainFile(groupFolder + QStringLiteral("/%1").arg(id),
                       QByteArrayLiteral("\xEF\xBB\xBF") + words.title().toUtf8() + "\r\n" +
                           words.title().toUtf8());
    std::printf("generated op=generate count=%d bytes=%lld index=%s\n", count,
                static_cast<long long>(index.size()), qPrintable(indexPath));
    return 0;
}

// fill <folder>: an empty body file for every note of Default that has none, so that the group
// folder holds as many files as a real group of that many notes, for what goes through it.
int runFill(const QStringList& args) {
    const QString groupFolder = argumentAt(args, 0, "folder") + QStringLiteral("/Notes/Default");
    QFile index(groupFolder + QStringLiteral("/Index.txt"));
    if (!index.open(QIODevice::ReadOnly))
        throw UsageError{QStringLiteral("cannot read %1").arg(index.fileName())};
    int made = 0;
    while (!index.atEnd()) {
        const QByteArray line = index.readLine();
        const QString body =
            groupFolder + QLatin1Char('/') + QString::fromLatin1(line.left(line.indexOf(':')));
        if (QFile::exists(body))
            continue;
        writePlainFile(body, QByteArray());
        ++made;
    }
    std::printf("filled op=fill made=%d folder=%s\n", made, qPrintable(groupFolder));
    return 0;
}
