#include "store/titlesearch.h"

#include <QtTest>

#include <random>

namespace {
// The notes whose upper-cased title holds the needle, one title at a time.
QList<int> expected(const NArray& notes, const QString& needle) {
    QList<int> found;
    for (qsizetype row = 0; row < notes.size(); ++row) {
        if (upperCaseCharwise(notes.title(row)).contains(needle))
            found.append(int(row));
    }
    return found;
}
} // namespace

class TestTitleSearch : public QObject {
    Q_OBJECT

private slots:
    void findsWhatEachTitleHolds();
    void matchesNeverReachIntoIdsOrOtherTitles();
};

// All titles are scanned as one text, sixteen ASCII characters at a time: with rows of every
// length, ids of digits, matches, non-ASCII characters and surrogate pairs at every place, and
// rows out of their text's order, it finds exactly the titles that hold the needle.
void TestTitleSearch::findsWhatEachTitleHolds() {
    std::mt19937 random(19);
    const QList<QString> pieces{"a", "H", "h", "r", "1", "-", "@", "`", "ı", "ſ", "ä", "😀", " "};
    const QStringList needles{"H", "HAR", "A", "1", "12", "R1", "-",
                              "@", "S",   "I", "Ä", "R-", "😀",  "HH"};
    for (int round = 0; round < 400; ++round) {
        NArray notes;
        const int rows = int(random() % 60);
        for (int row = 0; row < rows; ++row) {
            QString title;
            const int length = int(random() % 40);
            for (int i = 0; i < length; ++i)
                title += random() % 3 ? pieces[int(random() % 6)]
                                      : pieces[int(random() % pieces.size())];
            notes.append(QString::number(random() % 200), title);
        }
        if (rows > 2 && round % 4 == 0)
            notes.setTitle(random() % rows, QStringLiteral("moved har"));
        for (const QString& needle : needles)
            QCOMPARE(titlesContaining(notes, UpperCasedNeedle(needle)), expected(notes, needle));
    }
}

void TestTitleSearch::matchesNeverReachIntoIdsOrOtherTitles() {
    const NArray notes{{"12", "ab"}, {"34", "cd"}, {"5", ""}, {"6", "harbor"}};
    QCOMPARE(titlesContaining(notes, UpperCasedNeedle(u"B3")), QList<int>());
    QCOMPARE(titlesContaining(notes, UpperCasedNeedle(u"AB34CD")), QList<int>());
    QCOMPARE(titlesContaining(notes, UpperCasedNeedle(u"2")), QList<int>());
    QCOMPARE(titlesContaining(notes, UpperCasedNeedle(u"D56")), QList<int>());
    QCOMPARE(titlesContaining(notes, UpperCasedNeedle(u"HARBOR")), QList<int>({3}));
}

QTEST_GUILESS_MAIN(TestTitleSearch)
#include "tst_titlesearch.moc"
