// Feedback on long commands: the wait cursor, the progress dialog, and nothing else running in
// the middle of them.
#include "platform/prompts.h"
#include "ui/main/longwork.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

namespace {
constexpr int kNever = 1000 * 1000 * 1000;
// Longer than the pause between two updates of the feedback.
constexpr int kPastUpdate = 80;

struct Delays {
    explicit Delays(LongWork::Delays delays) { LongWork::setDelays(delays); }
    ~Delays() { LongWork::setDelays(LongWork::defaultDelays()); }
};

QProgressDialog* progressDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool waitCursorShown() {
    return QGuiApplication::overrideCursor() &&
           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// What the user sees while a command works.
struct Seen {
    bool cursor = false;
    QString title;
    QString label;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    int buttons = -1;
};

Seen seenNow() {
    Seen seen;
    seen.cursor = waitCursorShown();
    if (QProgressDialog* dialog = progressDialog()) {
        seen.title = dialog->windowTitle();
        seen.label = dialog->labelText();
        seen.modality = dialog->windowModality();
        seen.parent = dialog->parentWidget();
        seen.buttons = int(dialog->findChildren<QPushButton*>().size());
    }
    return seen;
}
} // namespace

class TestLongWork : public QObject {
    Q_OBJECT

private slots:
    void feedbackFollowsTheDelays_data();
    void feedbackFollowsTheDelays();
    void countsEachStage();
    void exceptionEndsTheFeedback();
    void staysUntilTheWorkIsDone();
    void putOffCommandsRunAfterTheWork();
};

void TestLongWork::feedbackFollowsTheDelays_data() {
    QTest::addColumn<int>("cursorMs");
    QTest::addColumn<int>("dialogMs");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("quick work") << kNever << kNever << false << false;
    QTest::newRow("past the cursor's delay") << 0 << kNever << true << false;
    QTest::newRow("past both delays") << 0 << 0 << true << true;
}

void TestLongWork::feedbackFollowsTheDelays() {
    QFETCH(int, cursorMs);
    QFETCH(int, dialogMs);
    QFETCH(bool, cursor);
    QFETCH(bool, dialog);
    const Delays delays({cursorMs, dialogMs});
    QWidget window;
    window.show();
    {
        LongWork work(&window, "Moving notes");
        work.stage("Copying notes", 20000);
        work.tick();
        const Seen seen = seenNow();
        QCOMPARE(seen.cursor, cursor);
        QCOMPARE(!seen.title.isEmpty(), dialog);
        if (dialog) {
            QCOMPARE(seen.title, "Moving notes - " + applicationTitle());
            QCOMPARE(seen.label, "Copying notes: 0 of " + QLocale().toString(20000));
            QCOMPARE(seen.modality, Qt::WindowModal);
            QCOMPARE(seen.parent, &window);
            QCOMPARE(seen.buttons, 0);
        }
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!progressDialog());
}

void TestLongWork::countsEachStage() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    LongWork work(&window, "Moving notes");
    work.stage("Copying notes", 3);
    QTest::qSleep(kPastUpdate);
    work.tick();
    QCOMPARE(seenNow().label, QString("Copying notes: 1 of 3"));
    QCOMPARE(progressDialog()->value(), 1);
    work.stage("Removing the moved notes", 2);
    QCOMPARE(seenNow().label, QString("Removing the moved notes: 0 of 2"));
    QTest::qSleep(kPastUpdate);
    work.tick();
    QTest::qSleep(kPastUpdate);
    work.tick();
    QCOMPARE(seenNow().label, QString("Removing the moved notes: 2 of 2"));
    QCOMPARE(progressDialog()->maximum(), 2);
    // Done is not gone: the dialog stays until the command has finished.
    QVERIFY(progressDialog());
    work.finish();
    QVERIFY(!progressDialog());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestLongWork::exceptionEndsTheFeedback() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    try {
        LongWork work(&window, "Deleting notes");
        work.stage("Deleting notes", 5);
        work.tick();
        QVERIFY(waitCursorShown() && progressDialog());
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!progressDialog());
    QVERIFY(!LongWork::putOff(&window, [] {}));
}

void TestLongWork::staysUntilTheWorkIsDone() {
    const Delays delays({0, 0});
    QWidget window;
    window.show();
    LongWork work(&window, "Moving notes");
    work.stage("Copying notes", 5);
    QProgressDialog* dialog = progressDialog();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    window.close();
    work.tick();
    QCOMPARE(progressDialog(), dialog);
    QVERIFY(window.isVisible());
    work.finish();
    QVERIFY(window.close());
}

void TestLongWork::putOffCommandsRunAfterTheWork() {
    QWidget window;
    QStringList ran;
    QVERIFY(!LongWork::putOff(&window, [&] { ran << "idle"; }));
    QVERIFY(ran.isEmpty());
    {
        LongWork outer(&window, "Moving notes");
        QVERIFY(LongWork::putOff(&window, [&] { ran << "first"; }));
        {
            LongWork inner(&window, "Opening note");
            QVERIFY(LongWork::putOff(&window, [&] { ran << "second"; }));
            auto* gone = new QObject;
            QVERIFY(LongWork::putOff(gone, [&] { ran << "of a deleted object"; }));
            delete gone;
        }
        QCoreApplication::processEvents();
        QVERIFY(ran.isEmpty());
    }
    // Not inside the command: once it has returned to the event loop.
    QVERIFY(ran.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"first", "second"}));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
