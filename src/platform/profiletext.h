#pragma once

#include "platform/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The encoding of an initialization file's bytes: the one its byte-order mark names; without a
// mark UTF-8 when the bytes are valid UTF-8, else Windows-1252, the code page 8-bit files come
// in.
TextEncoding profileEncoding(QByteArrayView bytes);

// The lines of an initialization file, each kept with the bytes it was read from, so that a
// rewrite encodes only the lines it changes and every other line keeps its bytes exactly,
// bytes that are not valid in the file's encoding included.
class ProfileText {
public:
    // A new file: UTF-8 without a mark, lines ended by CR LF.
    ProfileText() = default;
    // The lines of a file's bytes, decoded in their profileEncoding.
    explicit ProfileText(const QByteArray& bytes);

    qsizetype size() const { return lines.size(); }
    const QString& line(qsizetype at) const { return lines[at].text; }

    // Gives a line new text; it keeps its line break.
    void replace(qsizetype at, const QString& text);
    // Inserts a line before the line at, or at the end when at is size().
    void insert(qsizetype at, const QString& text);

    // The file's bytes: its mark, the kept lines as they were read, the changed and new lines
    // encoded. Every line is followed by its own break; a new line, and a line that was last
    // without one but is followed now, by the file's first break. An 8-bit file whose lines
    // Windows-1252 cannot hold, or whose bytes would then read as UTF-8, becomes UTF-8 with a
    // mark, every line encoded anew with the same text.
    QByteArray toBytes() const;

private:
    // The file's bytes in an encoding; none when it cannot hold a line.
    std::optional<QByteArray> encoded(TextEncoding target) const;

    struct Line {
        QString text;
        QString lineBreak;               // the break that ended it; empty for none
        std::optional<QByteArray> bytes; // text as it was read; none once it is changed
    };

    TextEncoding encoding = TextEncoding::Utf8;
    QString lineBreak = QStringLiteral("\r\n");
    QList<Line> lines;
};
