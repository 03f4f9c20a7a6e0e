// Fuzzes the note body reader: the bytes of an input are a body file as another program or a
// hand edit may have left it.

#include "fuzzcheck.h"

#include "platform/failure.h"
#include "platform/programfolder.h"
#include "store/notebodies.h"

#include <cstdint>

namespace {
const QString kGroup = QStringLiteral("Default");
const QString kId = QStringLiteral("1");
const QString kBody = QStringLiteral("Notes/Default/1");

void fuzzBody(const QByteArray& bytes) {
    putFile(kBody, bytes.constData(), bytes.size());
    const QString text = LoadNoteBody(kGroup, kId);
    FUZZ_CHECK(!text.contains(QLatin1Char('\r')));

    SaveNoteBody(kGroup, kId, text);
    // The saved file is the mark, then the text in UTF-8 with CR LF between lines.
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray saved = getFile(kBody);
    FUZZ_CHECK(saved == QByteArray("\xEF\xBB\xBF") + crlf.toUtf8());

    const QString again = LoadNoteBody(kGroup, kId);
    if (again != text) {
        std::fprintf(stderr, "loaded \"%s\"\nsaved and loaded again \"%s\"\n",
                     escaped(text).constData(), escaped(again).constData());
        fuzzFailure(__FILE__, __LINE__, "SaveNoteBody then LoadNoteBody gives the same text");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_CHECK(fuzzStoreReady());
    try {
        fuzzBody(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "unexpected Failure: %s\n", failure.what());
        fuzzFailure(__FILE__, __LINE__, "no Failure for a readable body file");
    }
    return 0;
}
