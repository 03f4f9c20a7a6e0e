/*
 * Reads the beginning of a trashed note's body as text with uniform line ends and derives a title
 * from the first line of such text.
 */
#include "store/trashedtext.h"

#include "platform/failure.h"
#include "platform/plainfile.h"

#include <QFile>
#include <QStringDecoder>

namespace {
const qsizetype kLongestTitle = 200;
} // namespace

QString trashedTextStart(const TrashEntry& entry, qint64 maxBytes) {
    const QString action = QStringLiteral("Cannot read file");
    if (!isPlainFile(action, entry.bodyPath))
        fail(action, entry.bodyPath, QStringLiteral("It is no longer in the trash"));
    QFile file(entry.bodyPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(action, entry.bodyPath, file.errorString());
    // The limit counts a leading byte order mark too: with maxBytes 100, such a file gives 97
    // bytes of text.
    QByteArray bytes = file.read(maxBytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // A character cut at the end of what was read is left out rather than shown broken.
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // Pairs go first: the other way round, "a\r\nb" would gain an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString titleFromText(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().left(kLongestTitle);
}
