// Fuzzes the settings reader and writer: the bytes of an input are a Quillory.ini as another
// program or a hand edit may have left it.

#include "fuzzcheck.h"

#include "platform/failure.h"
#include "platform/profilefile.h"
#include "platform/profiletext.h"
#include "platform/programfolder.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr qsizetype kMaxValueLength = 2047;

const QString kSections[] = {QStringLiteral("General"), QStringLiteral("Editor"),
                             QStringLiteral("Fuzz"), QString()};
const QString kKeys[] = {QStringLiteral("DefaultDir"), QStringLiteral("AutoSave"),
                         QStringLiteral("k")};

void checkValue(const QString& value) {
    FUZZ_CHECK(value.size() <= kMaxValueLength);
}

void readAll() {
    readSettings();
    checkValue(DefaultDir);
    const QString file = settingsFilePath();
    const QString longDefault(3000, QLatin1Char('d'));
    checkValue(readProfileString(file, QStringLiteral("General"), QStringLiteral("DefaultDir"),
                                 longDefault));
    checkValue(readProfileString(file, QStringLiteral("editor"), QStringLiteral("EDITORFONTSIZE"),
                                 QString()));
    checkValue(readProfileString(file, QStringLiteral("General"), QStringLiteral("MWidth"),
                                 QStringLiteral("0")));
    checkValue(readProfileString(file, QString(), QString(), QString()));
    checkValue(readProfileString(file, QStringLiteral("Fuzz"), QStringLiteral("k"), longDefault));
}

// A value that a read gives back as written: the last line of the input, no longer than a
// read keeps. Blanks and quotes at its ends stay: the writer quotes what a read would strip.
QString valueFrom(const QByteArray& bytes) {
    QString value = QString::fromUtf8(bytes);
    const qsizetype lastBreak =
        qMax(value.lastIndexOf(QLatin1Char('\n')), value.lastIndexOf(QLatin1Char('\r')));
    value = value.mid(lastBreak + 1).left(kMaxValueLength);
    if (!value.isEmpty() && value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

void fuzzWrite(const QByteArray& bytes) {
    const QString file = settingsFilePath();
    const uchar choice = bytes.isEmpty() ? 0 : uchar(bytes[0]);
    const QString& firstSection = kSections[choice & 3];
    const QString& firstKey = kKeys[(choice >> 2) % 3];
    const QString& section = kSections[(choice >> 4) & 3];
    QString key = kKeys[(choice >> 6) % 3];
    if (section == firstSection && key == firstKey)
        key = QStringLiteral("Other");
    const QString first = QStringLiteral("first value");
    const QString value = valueFrom(bytes);

    const TextEncoding encoding = profileEncoding(bytes);
    writeProfileString(file, firstSection, firstKey, first);
    writeProfileString(file, section, key, value);

    const QString read = readProfileString(file, section, key, QStringLiteral("<missing>"));
    if (read != value) {
        std::fprintf(stderr, "[%s] %s: wrote \"%s\", read \"%s\"\n", qPrintable(section),
                     qPrintable(key), escaped(value).constData(), escaped(read).constData());
        fuzzFailure(__FILE__, __LINE__, "writeProfileString then readProfileString");
    }
    const QString kept =
        readProfileString(file, firstSection, firstKey, QStringLiteral("<missing>"));
    if (kept != first) {
        std::fprintf(stderr, "[%s] %s: wrote \"%s\", read \"%s\" after writing [%s] %s\n",
                     qPrintable(firstSection), qPrintable(firstKey), escaped(first).constData(),
                     escaped(kept).constData(), qPrintable(section), qPrintable(key));
        fuzzFailure(__FILE__, __LINE__, "a key written before keeps its value");
    }
    // An existing file keeps its encoding; a missing mark stays missing. Only an 8-bit file
    // may become UTF-8 with a mark, or plain ASCII, which reads alike in either.
    const QByteArray after = getFile(QStringLiteral("Quillory.ini"));
    const TextEncoding now = profileEncoding(after);
    const bool ascii =
        std::all_of(after.begin(), after.end(), [](char byte) { return uchar(byte) < 0x80; });
    FUZZ_CHECK(now == encoding || (encoding == TextEncoding::Windows1252 &&
                                   (now == TextEncoding::Utf8WithMark || ascii)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setProgramFolder(fuzzFolder());
        return true;
    }();
    FUZZ_CHECK(ready);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    putFile(QStringLiteral("Quillory.ini"), bytes.constData(), bytes.size());
    try {
        readAll();
        fuzzWrite(bytes);
        readAll();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "unexpected Failure: %s\n", failure.what());
        fuzzFailure(__FILE__, __LINE__, "no Failure for a writable settings file");
    }
    return 0;
}
