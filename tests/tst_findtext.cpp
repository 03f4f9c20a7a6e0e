/*
 * Checks the free function findNext(), which looks for a text in a note body from a given
 * selection and gives the start of the match or -1. A table of bodies, requests and selections
 * feeds one comparison. A separate walk then passes each result back in as the new selection, in
 * both directions, to show that a search stops at the end of the text.
 */
#include "ui/editor/findtext.h"

#include <QtTest>

class TestFindText : public QObject {
    Q_OBJECT

private slots:
    void findNext_data();
    void findNext();
    void walksWithoutWrapping();
};

void TestFindText::findNext_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<int>("found");
    const QString plans = "a plan, the plan, plans";
    QTest::newRow("down from the selected word")
        << plans << "plan" << true << false << false << 2 << 4 << 12;
    // With nothing selected the downward search ignores the caret: from caret 10 it gives 2, not
    // the later match at 12.
    QTest::newRow("down from a caret starts at the top")
        << plans << "plan" << true << false << false << 10 << 0 << 2;
    QTest::newRow("down after the last")
        << plans << "plan" << true << false << false << 18 << 4 << -1;
    // Both copies of "abc" match, but the one at 3 is the selection itself, so the search has to
    // go back to 0.
    QTest::newRow("up never finds the selection")
        << "abcabc"
        << "abc" << false << false << false << 3 << 3 << 0;
    QTest::newRow("up from position 0") << "abcabc"
                                        << "abc" << false << false << false << 0 << 3 << -1;
    // The "ab" at 3 runs to 5, past the start at 4, so it doesn't count and 0 is the answer.
    QTest::newRow("up ends at the selection start")
        << "abcab"
        << "ab" << false << false << false << 4 << 0 << 0;
    // The bound is inclusive: the match at 4 ends exactly at 6.
    QTest::newRow("up takes the match that ends at the start")
        << "xxabab"
        << "ab" << false << false << false << 6 << 0 << 4;
    QTest::newRow("case ignored") << "a Plan"
                                  << "plan" << true << false << false << 0 << 0 << 2;
    QTest::newRow("match case") << "a plan"
                                << "Plan" << true << true << false << 0 << 0 << -1;
    QTest::newRow("non-ASCII case") << "ÄRGER"
                                    << "ärger" << true << false << false << 0 << 0 << 0;
    QTest::newRow("whole word skips planet") << "planet plan"
                                             << "plan" << true << false << true << 0 << 0 << 7;
    QTest::newRow("whole word only inside") << "planet"
                                            << "plan" << true << false << true << 0 << 0 << -1;
    QTest::newRow("underscore is a word character")
        << "my_plan plan_b"
        << "plan" << true << false << true << 0 << 0 << -1;
    QTest::newRow("punctuation bounds a word") << "(plan)"
                                               << "plan" << true << false << true << 0 << 0 << 1;
    // Starting from the end, "planet" at 5 is met first and has to be passed over for the word at
    // 0.
    QTest::newRow("whole word upwards") << "plan planet"
                                        << "plan" << false << false << true << 11 << 0 << 0;
    QTest::newRow("empty search text") << "abc"
                                       << "" << true << false << false << 0 << 0 << -1;
    QTest::newRow("across a line break") << "end\nnext"
                                         << "d\nn" << true << false << false << 0 << 0 << 2;
}

void TestFindText::findNext() {
    QFETCH(QString, body);
    QFETCH(QString, text);
    QFETCH(bool, down);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(int, found);
    const FindRequest request{text, matchCase, wholeWord, down};
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    QCOMPARE(::findNext(body, request, selectionStart, selectionLength), qsizetype(found));
}

void TestFindText::walksWithoutWrapping() {
    const QString body = "one x two x three x";
    FindRequest request{"x", false, false, true};
    QList<qsizetype> starts;
    qsizetype start = 0;
    qsizetype length = 0;
    // Only a negative result ends this loop, so a search that wrapped round would never leave it.
    // Length 1 marks the found "x" as selected; with length 0 the downward search would start at
    // the top and find 4 again.
    for (qsizetype found; (found = ::findNext(body, request, start, length)) >= 0;) {
        starts.append(found);
        start = found;
        length = 1;
    }
    QCOMPARE(starts, (QList<qsizetype>{4, 10, 18}));

    request.down = false;
    starts.clear();
    // The upward walk starts from a caret at 19, the body's size, so the last "x" at 18 still ends
    // within the bound.
    start = body.size();
    length = 0;
    for (qsizetype found; (found = ::findNext(body, request, start, length)) >= 0;) {
        starts.append(found);
        start = found;
        length = 1;
    }
    QCOMPARE(starts, (QList<qsizetype>{18, 10, 4}));
}

QTEST_GUILESS_MAIN(TestFindText)
#include "tst_findtext.moc"
