#pragma once

#include "platform/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The lines of an initialization file, each kept with the bytes it was read from, so that a
// rewrite encodes only the lines it changes and every other line keeps its bytes exactly,
// bytes that are not valid in the file's encoding included.
class ProfileText {
public:
    // A new file: UTF-8 without a mark, lines ended by CR LF.
    ProfileText() = default;
    // The lines of a file's bytes, which are decoded by their byte-order mark.
    explicit ProfileText(const QByteArray& bytes);

    qsizetype size() const { return lines.size(); }
    const QString& line(qsizetype at) const { return lines[at].text; }

    // Gives a line new text; it keeps its line break.
    void replace(qsizetype at, const QString& text);
    // Inserts a line before the line at, or at the end when at is size().
    void insert(qsizetype at, const QString& text);

    // The file's bytes: its mark, the kept lines as they were read, the changed and new lines
    // encoded. Every line is followed by its own break; a new line, and a line that was last
    // without one but is followed now, by the file's first break.
    QByteArray toBytes() const;

private:
    struct Line {
        QString text;
        QString lineBreak;               // the break that ended it; empty for none
        std::optional<QByteArray> bytes; // text as it was read; none once it is changed
    };

    TextEncoding encoding = TextEncoding::Utf8;
    QString lineBreak = QStringLiteral("\r\n");
    QList<Line> lines;
};
