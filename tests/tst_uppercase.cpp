/*
 * Checks an upper-casing that leaves each character at its place, and a case-insensitive search
 * that must agree with it. The table tests feed fixed texts to upperCaseCharwise and
 * containsUpperCased; the last test feeds random ones to UpperCasedNeedle. A plain search of the
 * whole upper-cased text is the yardstick for both searches, so their needles have to be
 * upper-cased beforehand.
 */
#include "platform/uppercase.h"

#include <QtTest>

#include <random>

class TestUpperCase : public QObject {
    Q_OBJECT

private slots:
    void charwise_data();
    void charwise();
    void contains_data();
    void contains();
    void needleAgreesWithUpperCasedText();
};

void TestUpperCase::charwise_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ASCII") << "abc XYZ 12"
                           << "ABC XYZ 12";
    QTest::newRow("umlauts") << "ärger öl"
                             << "ÄRGER ÖL";
    // Full Unicode upper-casing would give SS, one character more, and the size check in charwise
    // would fail.
    QTest::newRow("sharp s stays") << "straße"
                                   << "STRAßE";
    QTest::newRow("y with diaeresis") << "ÿ"
                                      << "Ÿ";
    QTest::newRow("Greek") << "σς"
                           << "ΣΣ";
    // This letter is a surrogate pair whose halves have to be mapped together: three QChars go in
    // and three come out.
    QTest::newRow("outside the basic plane") << "\U00010428x"
                                             << "\U00010400X";
    QTest::newRow("emoji") << "😀a"
                           << "😀A";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "a" << QString(QChar(0xD800)) + "A";
}

void TestUpperCase::charwise() {
    QFETCH(QString, text);
    QFETCH(QString, upper);
    const QString result = upperCaseCharwise(text);
    QCOMPARE(result, upper);
    QCOMPARE(result.size(), text.size());
}

void TestUpperCase::contains_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("found");
    QTest::newRow("middle") << "a Plan here"
                            << "plan" << true;
    QTest::newRow("end") << "the plan"
                         << "PLAN" << true;
    QTest::newRow("partial at the end") << "the pla"
                                        << "plan" << false;
    QTest::newRow("empty needle") << "x"
                                  << "" << true;
    QTest::newRow("longer needle") << "ab"
                                   << "abc" << false;
    QTest::newRow("non-ASCII") << "Ärger im Büro"
                               << "ärger" << true;
    QTest::newRow("sharp s is no SS") << "Straße"
                                      << "strasse" << false;
    QTest::newRow("spaces") << "two  spaces"
                            << "  " << true;
    QTest::newRow("pair after a start") << "x\U00010428"
                                        << "x\U00010428" << true;
    QTest::newRow("pair at the start") << "\U00010428y"
                                       << "\U00010400" << true;
    QTest::newRow("emoji") << "note 😀 here"
                           << "😀 H" << true;
    // The try at the first a fails on its third character, so the search has to start again at the
    // second a, not behind what it had matched.
    QTest::newRow("repeated prefix") << "aaab"
                                     << "aab" << true;
}

void TestUpperCase::contains() {
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, found);
    const QString upperNeedle = upperCaseCharwise(needle);
    QCOMPARE(containsUpperCased(text, upperNeedle), found);
    // The plain search must give the expected value too, which checks the table's own rows.
    QCOMPARE(upperCaseCharwise(text).contains(upperNeedle), found);
}

// The search looks at sixteen ASCII characters at a time: over texts of every length up to a few
// blocks, with the match, a non-ASCII character or a surrogate pair at every place, it finds
// exactly what searching the upper-cased text finds.
void TestUpperCase::needleAgreesWithUpperCasedText() {
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(11);
    const QList<QString> pieces{"a", "H", "h", "r", "-", "@", "`", "ı", "ſ", "ä", "😀", " "};
    const QStringList needles{"H", "HAR", "A", "-", "@", "S", "I", "Ä", "R-", "😀"};
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = int(random() % 40);
        // About two draws in three come from the first six pieces, all ASCII, so that longer ASCII
        // runs arise between the other characters.
        for (int i = 0; i < length; ++i)
            text +=
                random() % 3 ? pieces[int(random() % 6)] : pieces[int(random() % pieces.size())];
        const QString& needle = needles[int(random() % needles.size())];
        const UpperCasedNeedle prepared(needle);
        QVERIFY2(prepared.isIn(text) == upperCaseCharwise(text).contains(needle),
                 qPrintable(needle + " in " + text));
    }
}

QTEST_GUILESS_MAIN(TestUpperCase)
#include "tst_uppercase.moc"
