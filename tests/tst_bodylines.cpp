/*
 * Checks that a BodyLines copy of a text document agrees with the document while it is edited. Two
 * tests drive a QPlainTextEdit with pseudo-random edits from fixed seeds, so a failing run can be
 * repeated. The first compares the joined lines with bodyText() after every step; the second keeps
 * copies taken along the way and compares them once all edits are done. Both call reload() once,
 * after the starting text is set, and the copy has to follow the edits from there by itself.
 */
#include "ui/editor/bodylines.h"
#include "ui/editor/bodytext.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

#include <random>

namespace {
// Text of random lines, with the characters the editor holds in a line or turns into a break.
QString randomText(std::mt19937& random, int maxLength) {
    // The NUL is made from a QChar because a string literal would end at it and give an empty
    // piece.
    static const QString pieces[] = {"a",
                                     "word ",
                                     "\n",
                                     QString(QChar(0x2029)),
                                     "\r\n",
                                     "\u00A0",
                                     "\u2028",
                                     QString(QChar(0)),
                                     "longer text ",
                                     "\t"};
    QString text;
    const int length = int(random() % (maxLength + 1));
    // The length is tested before a piece is added, so the text can pass it: at 4 of 5 characters,
    // "longer text " brings it to 16.
    while (text.size() < length)
        text += pieces[random() % std::size(pieces)];
    return text;
}

// A line of the body per block: the copy agrees with the document.
QString copied(BodyLines& lines) {
    return BodyLines::join(lines.lines());
}
} // namespace

class TestBodyLines : public QObject {
    Q_OBJECT

private slots:
    void followsEveryEdit_data();
    void followsEveryEdit();
    void takenCopiesStayAsTheyWere();
};

void TestBodyLines::followsEveryEdit_data() {
    QTest::addColumn<int>("lines"); // of the text at the start
    QTest::newRow("empty") << 0;
    QTest::newRow("one chunk") << 40;
    QTest::newRow("many chunks") << 3000;
}

void TestBodyLines::followsEveryEdit() {
    QFETCH(int, lines);
    QPlainTextEdit body;
    QString start;
    // Every line ends in a break, so 40 lines make 41 blocks, the last one empty.
    for (int i = 0; i < lines; ++i)
        start += QStringLiteral("line %1\n").arg(i);
    body.setPlainText(start);
    BodyLines copy(body.document());
    copy.reload();
    QCOMPARE(copied(copy), bodyText(&body));

    std::mt19937 random(17);
    for (int step = 0; step < 1500; ++step) {
        QTextCursor cursor(body.document());
        // characterCount() includes the final block's separator, so the last valid position is one
        // less; an empty document gives 0.
        const int size = body.document()->characterCount() - 1;
        cursor.setPosition(int(random() % (size + 1)));
        const int kind = int(random() % 8);
        QString what;
        switch (kind) {
        case 0: // a paste, sometimes of thousands of lines
            cursor.insertText(randomText(random, random() % 20 == 0 ? 20000 : 40));
            what = "insert";
            break;
        case 1: // a selection deleted or replaced
        case 2:
            // The second position may lie before the first or on it; without a selection, kind 1
            // changes nothing and kind 2 just inserts.
            cursor.setPosition(int(random() % (size + 1)), QTextCursor::KeepAnchor);
            cursor.insertText(kind == 1 ? QString() : randomText(random, 30));
            what = "replace";
            break;
        case 3:
            // Key events act at the editor's own cursor, so it has to be moved first.
            body.setTextCursor(cursor);
            QTest::keyClick(&body, Qt::Key_Return);
            QTest::keyClicks(&body, "typed");
            what = "keys";
            break;
        case 4:
            body.setTextCursor(cursor);
            QTest::keyClick(&body, random() % 2 ? Qt::Key_Backspace : Qt::Key_Delete);
            what = "erase";
            break;
        case 5:
            body.undo();
            what = "undo";
            break;
        case 6:
            body.redo();
            what = "redo";
            break;
        case 7:
            if (random() % 50 == 0) {
                // This also empties the undo history; at about one step in 400 it leaves undo and
                // redo enough to work on.
                body.setPlainText(randomText(random, 200));
                what = "set";
            } else {
                // One undo step of several edits.
                cursor.beginEditBlock();
                cursor.insertText("\n");
                cursor.movePosition(QTextCursor::Start);
                cursor.insertText("x\ny");
                cursor.endEditBlock();
                what = "block";
            }
            break;
        }
        QVERIFY2(copied(copy) == bodyText(&body),
                 qPrintable(QStringLiteral("step %1: %2").arg(step).arg(what)));
    }
}

void TestBodyLines::takenCopiesStayAsTheyWere() {
    QPlainTextEdit body;
    QString start;
    for (int i = 0; i < 2000; ++i)
        start += QStringLiteral("line %1\n").arg(i);
    body.setPlainText(start);
    BodyLines copy(body.document());
    copy.reload();
    QList<std::pair<BodyLines::Lines, QString>> taken;
    std::mt19937 random(3);
    for (int step = 0; step < 200; ++step) {
        QTextCursor cursor(body.document());
        // The remainder is at most characterCount() - 1, the last valid position.
        cursor.setPosition(int(random() % body.document()->characterCount()));
        cursor.insertText(random() % 3 ? "k" : "\n");
        // Steps 0, 20 and so on to 180 give ten copies, each paired with the text of its moment.
        if (step % 20 == 0)
            taken.append({copy.lines(), bodyText(&body)});
    }
    for (const auto& [lines, text] : taken)
        QCOMPARE(BodyLines::join(lines), text);
}

QTEST_MAIN(TestBodyLines)
#include "tst_bodylines.moc"
