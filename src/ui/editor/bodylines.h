#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QTextBlock;
class QTextDocument;

// A copy of the body's text, line by line, kept up to date with every change of the document,
// so that taking the whole text costs no more than copying a list that is shared until it
// changes. The lines are held in chunks of a few hundred: the first change after a copy was
// taken copies one chunk and the list of chunks, never every line, so no keystroke waits for a
// copy of a large body.
class BodyLines : public QObject {
    Q_OBJECT

public:
    using Lines = QList<QStringList>;

    explicit BodyLines(QTextDocument* document);

    // Reads the document whole and follows its changes from now on.
    void reload();
    // The text as it is now, shared: cheap to take and safe to read on another thread.
    Lines lines();
    // The text of lines, "\n" between them, as bodyText() gives it.
    static QString join(const Lines& lines);

private:
    void contentsChange(int from, int charsRemoved, int charsAdded);
    // Replaces count lines from line first by the document's blocks first to last.
    void replace(int first, int count, int last);
    // Line number takes the text of its block: a key typed within a line.
    void changeLine(int number, const QTextBlock& block);
    qsizetype lineCount() const;

    QTextDocument* m_document;
    Lines m_chunks;
    qsizetype m_length = 0; // the text's length, to tell a copy that lost its way
    bool m_following = false;
};
