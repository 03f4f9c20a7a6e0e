/*
 * Drives the preferences dialog TForm3 with clicks and keys and compares the option variables
 * before and after. The options are globals that the dialog reads while it is built and writes
 * back on OK, so a test that needs other values sets them before it constructs the form. One table
 * ties the check boxes to their variables, and a text snapshot of the options shows which of them
 * moved. No test puts back the options it changes; each makes its TestFolder before touching them.
 */
#include "testfolder.h"
#include "ui/preferences/setting.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Which box shows which option.
struct BoxOption {
    // A pointer to member names the box without a form, so one table serves the separate form of
    // each test through form.*option.box.
    QCheckBox* TForm3::*box;
    // Points at the live option, so writing through it changes what the next form opens with.
    bool* variable;
    const char* name;
};

// The order is relied on: a row's index is the number stored in the test data, the place of its
// entry in options() and the place of its box in boxes().
const BoxOption kBoxOptions[] = {
    {&TForm3::chk1, &RememberMWP, "RememberMWP"}, {&TForm3::chk2, &RememberMWS, "RememberMWS"},
    {&TForm3::chk3, &MinimizeST, "MinimizeST"},   {&TForm3::chk4, &RememberEWP, "RememberEWP"},
    {&TForm3::chk5, &RememberEWS, "RememberEWS"}, {&TForm3::chk6, &AutoSave, "AutoSave"},
    {&TForm3::chk7, &WordWrap, "WordWrap"},
};

// Every option, so that a comparison shows which one moved.
QStringList options() {
    // Box options come first, in table order, so entry i belongs to kBoxOptions[i]. The entries
    // without a box must stay behind them.
    QStringList all;
    for (const BoxOption& option : kBoxOptions)
        all << QStringLiteral("%1=%2").arg(QLatin1String(option.name)).arg(int(*option.variable));
    all << QStringLiteral("EditorFontSize=%1").arg(EditorFontSize)
        << QStringLiteral("DefaultDir=%1").arg(DefaultDir);
    return all;
}

QList<QCheckBox*> boxes(const TForm3& form) {
    QList<QCheckBox*> all;
    for (const BoxOption& option : kBoxOptions)
        all << form.*option.box;
    return all;
}

// Every box flipped and another size chosen: a dismissal must forget all of it.
void changeEverything(TForm3& form) {
    // Toggling, rather than ticking, makes each box differ from its starting state whatever that
    // was.
    for (QCheckBox* box : boxes(form))
        box->toggle();
    // 14 differs from the default 11, so the choice is a real change for callers that start from
    // the defaults.
    form.cbb1->setCurrentIndex(form.cbb1->findText(QStringLiteral("14")));
}

void ok(TForm3& form) {
    // btn3 is the OK button. Callers show the form first, so that the click lands on a visible
    // widget.
    QTest::mouseClick(form.btn3, Qt::LeftButton);
}

// Focus and key tests need the active window: QApplication::focusWidget() reports a widget only
// while its window has the keyboard focus.
void showActive(TForm3& form) {
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const Key kEsc = {"Esc", Qt::Key_Escape, Qt::NoModifier};
// Qt tells the main key, Key_Return, from the keypad's, Key_Enter, and may add KeypadModifier to
// the latter. All three forms must behave alike.
const Key kEnterKeys[] = {{"Enter", Qt::Key_Enter, Qt::NoModifier},
                          {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                          {"Return", Qt::Key_Return, Qt::NoModifier}};
} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void defaultsOpen();
    void opensOnFontSize_data();
    void opensOnFontSize();
    void okSetsFontSize_data();
    void okSetsFontSize();
    void boxOpensFromItsOption_data();
    void boxOpensFromItsOption();
    void boxSetsItsOption_data();
    void boxSetsItsOption();
    void okWithoutChangesKeepsOptions_data();
    void okWithoutChangesKeepsOptions();
    void dismissingChangesNothing_data();
    void dismissingChangesNothing();
    void captions();
    void fixedWindow();
    void captionsAreNotCut();
    void tabOrder();
    void escAndEnterDoNotClose_data();
    void escAndEnterDoNotClose();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void noButtonBecomesDefault();
    void fontSizeLabelledByItsLabel();
};

void TestPreferences::defaultsOpen() {
    TestFolder folder;
    TForm3 form;
    // Captions are collected instead of checking one box, so a failure names each box that is
    // wrongly ticked or unticked.
    QStringList ticked;
    for (QCheckBox* box : boxes(form)) {
        if (box->isChecked())
            ticked << box->text();
    }
    QCOMPARE(ticked, QStringList{QStringLiteral("Wrap text in editor window")});
    QCOMPARE(form.cbb1->currentText(), QStringLiteral("11"));
}

void TestPreferences::opensOnFontSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    // The list runs from 10 to 15, so a listed size has the index size - 10: 15 gives 5. Any other
    // size leaves nothing selected, index -1.
    QTest::newRow("smallest") << 10 << 0;
    QTest::newRow("largest") << 15 << 5;
    QTest::newRow("above the list") << 20 << -1;
    QTest::newRow("below the list") << 9 << -1;
    QTest::newRow("zero") << 0 << -1;
    QTest::newRow("negative") << -12 << -1;
}

void TestPreferences::opensOnFontSize() {
    QFETCH(int, size);
    QFETCH(int, index);
    TestFolder folder;
    // Must come before the form is built, which is when the list takes its selection from the
    // option.
    EditorFontSize = size;
    TForm3 form;
    QCOMPARE(form.cbb1->currentIndex(), index);
    // An unlisted size must not be added to the list.
    QCOMPARE(form.cbb1->count(), 6);
}

void TestPreferences::okSetsFontSize_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("choice"); // empty: nothing chosen
    QTest::addColumn<int>("expected");
    // With 20 the list opens with no selection, and OK must then leave the option alone rather
    // than store a size read from an empty choice.
    QTest::newRow("unlisted size kept") << 20 << QString() << 20;
    QTest::newRow("unlisted size replaced") << 20 << QStringLiteral("13") << 13;
    QTest::newRow("listed size replaced") << 11 << QStringLiteral("15") << 15;
    QTest::newRow("smallest chosen") << 12 << QStringLiteral("10") << 10;
}

void TestPreferences::okSetsFontSize() {
    QFETCH(int, size);
    QFETCH(QString, choice);
    QFETCH(int, expected);
    TestFolder folder;
    EditorFontSize = size;
    TForm3 form;
    form.show();
    if (!choice.isEmpty())
        form.cbb1->setCurrentIndex(form.cbb1->findText(choice));
    ok(form);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QCOMPARE(EditorFontSize, expected);
}

void TestPreferences::boxOpensFromItsOption_data() {
    // The column holds an index into kBoxOptions; the row is named after the option, so a failure
    // tells which one it was.
    QTest::addColumn<int>("flipped");
    for (int i = 0; i < int(std::size(kBoxOptions)); ++i)
        QTest::newRow(kBoxOptions[i].name) << i;
}

// One option differs from its default; each box must show its own option.
void TestPreferences::boxOpensFromItsOption() {
    QFETCH(int, flipped);
    TestFolder folder;
    *kBoxOptions[flipped].variable = !*kBoxOptions[flipped].variable;
    TForm3 form;
    for (const BoxOption& option : kBoxOptions)
        QVERIFY2((form.*option.box)->isChecked() == *option.variable, option.name);
}

void TestPreferences::boxSetsItsOption_data() {
    boxOpensFromItsOption_data();
}

void TestPreferences::boxSetsItsOption() {
    QFETCH(int, flipped);
    TestFolder folder;
    // Taken before the click, then only the flipped entry is rewritten. Comparing whole lists also
    // catches a box that changes a second option.
    QStringList expected = options();
    expected[flipped] = QStringLiteral("%1=%2")
                            .arg(QLatin1String(kBoxOptions[flipped].name))
                            .arg(int(!*kBoxOptions[flipped].variable));
    TForm3 form;
    form.show();
    QTest::mouseClick(form.*kBoxOptions[flipped].box, Qt::LeftButton);
    ok(form);
    QCOMPARE(options(), expected);
}

void TestPreferences::okWithoutChangesKeepsOptions_data() {
    QTest::addColumn<bool>("allSet");
    QTest::newRow("defaults") << false;
    QTest::newRow("every option away from its default") << true;
}

void TestPreferences::okWithoutChangesKeepsOptions() {
    QFETCH(bool, allSet);
    TestFolder folder;
    if (allSet) {
        for (const BoxOption& option : kBoxOptions)
            *option.variable = !*option.variable;
        EditorFontSize = 14;
        // No box in the table shows this option; a value of its own reveals a dialog that resets
        // it on OK.
        DefaultDir = QStringLiteral("Elsewhere\\");
    }
    const QStringList before = options();
    TForm3 form;
    form.show();
    ok(form);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(options(), before);
}

void TestPreferences::dismissingChangesNothing_data() {
    QTest::addColumn<bool>("byCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close") << false;
}

void TestPreferences::dismissingChangesNothing() {
    QFETCH(bool, byCancel);
    TestFolder folder;
    const QStringList before = options();
    TForm3 form;
    form.show();
    changeEverything(form);
    // A new dialog's result is already 0, the value of Rejected. Starting from -1 proves that the
    // dismissal itself set it.
    form.setResult(-1);
    if (byCancel)
        QTest::mouseClick(form.btn2, Qt::LeftButton);
    else
        QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(options(), before);
}

void TestPreferences::captions() {
    TestFolder folder;
    TForm3 form;
    // Actual text beside expected text. The match is exact, down to the trailing space of "Font
    // Size: ".
    const QList<std::pair<QString, const char*>> shown = {
        {form.windowTitle(), "Preferences - Quillory"},
        {form.grp1->title(), "General"},
        {form.chk1->text(), "Rememer window position"},
        {form.chk2->text(), "Remember window size"},
        {form.chk3->text(), "OnExit minimize to system tray"},
        {form.grp2->title(), "Editor"},
        {form.chk4->text(), "Remember window position"},
        {form.chk5->text(), "Remember window size"},
        {form.lbl1->text(), "Font Size: "},
        {form.chk6->text(), "Auto Save notes OnExit"},
        {form.chk7->text(), "Wrap text in editor window"},
        {form.btn3->text(), "OK"},
        {form.btn2->text(), "Cancel"},
    };
    for (const auto& [actual, expected] : shown)
        QCOMPARE(actual, QString::fromLatin1(expected));

    QStringList sizes;
    for (int i = 0; i < form.cbb1->count(); ++i)
        sizes << form.cbb1->itemText(i);
    QCOMPARE(sizes, QStringList({"10", "11", "12", "13", "14", "15"}));
    // Not editable, so a user can choose only a listed size.
    QVERIFY(!form.cbb1->isEditable());
}

void TestPreferences::fixedWindow() {
    TestFolder folder;
    TForm3 form;
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(form.minimumSize(), QSize(385, 313));
    QCOMPARE(form.maximumSize(), QSize(385, 313));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in a check box
    // would then press one of them.
    for (QPushButton* button : {form.btn3, form.btn2})
        QVERIFY(!button->autoDefault() && !button->isDefault());
}

// Whatever the machine's font, a box keeps its place and shows its whole caption when its
// group box has the room.
void TestPreferences::captionsAreNotCut() {
    TestFolder folder;
    TForm3 form;
    form.show();
    // Each rectangle is x, y, width and height inside the group box, which is why chk1 and chk4
    // share a position: their groups differ.
    const QList<std::pair<QCheckBox*, QRect>> places = {
        {form.chk1, {19, 24, 158, 17}}, {form.chk2, {19, 47, 145, 17}},
        {form.chk3, {19, 70, 182, 17}}, {form.chk4, {19, 24, 166, 17}},
        {form.chk5, {19, 47, 145, 17}}, {form.chk6, {19, 70, 182, 17}},
        {form.chk7, {19, 93, 166, 17}},
    };
    for (const auto& [box, given] : places) {
        const QByteArray text = box->text().toUtf8();
        const char* caption = text.constData();
        QVERIFY2(box->pos() == given.topLeft() && box->height() == given.height(), caption);
        // right() is the last pixel inside the group box, hence the + 1. With right() at 200 and
        // the box at x 19, the room is 182 pixels.
        const int room = box->parentWidget()->contentsRect().right() + 1 - box->x();
        // Together the three bounds let a box grow for a wide font but not past its group. For a
        // given width of 158 and a room of 200, a caption needing 170 allows 170 to 200, and one
        // needing 250 forces exactly 200.
        QVERIFY2(box->width() >= std::min(box->sizeHint().width(), room), caption);
        QVERIFY2(box->width() >= given.width(), caption);
        QVERIFY2(box->width() <= std::max(given.width(), room), caption);
    }
}

void TestPreferences::tabOrder() {
    TestFolder folder;
    TForm3 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.chk1);
    // The size list sits between chk5 and chk6, and Cancel comes before OK. The final chk1 shows
    // that the order wraps round.
    const QList<QWidget*> order = {form.chk2, form.chk3, form.chk4, form.chk5, form.cbb1,
                                   form.chk6, form.chk7, form.btn2, form.btn3, form.chk1};
    for (QWidget* next : order) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestPreferences::escAndEnterDoNotClose_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("focused"); // 0..6 a box, 7 the size list, 8 OK, 9 Cancel
    // The numbers index the list that escAndEnterDoNotClose builds. The buttons stand last so that
    // a shorter count leaves them out.
    const std::pair<const char*, int> targets[] = {
        {"chk1", 0}, {"chk7", 6}, {"cbb1", 7}, {"OK", 8}, {"Cancel", 9}};
    // Adds rows for the first targetCount targets: all five for Esc, and three for the Enter keys,
    // which stops before OK and Cancel.
    const auto addRows = [&](const Key& key, int targetCount) {
        for (int i = 0; i < targetCount; ++i)
            QTest::addRow("%s on %s", key.name, targets[i].first)
                << int(key.key) << int(key.modifiers) << targets[i].second;
    };
    addRows(kEsc, int(std::size(targets)));
    // A focused button takes Enter: enterPressesFocusedButton.
    for (const Key& key : kEnterKeys)
        addRows(key, 3);
}

void TestPreferences::escAndEnterDoNotClose() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, focused);
    TestFolder folder;
    const QStringList before = options();
    TForm3 form;
    showActive(form);
    // With everything changed, a key that saved without closing would still show up in the
    // options.
    changeEverything(form);
    QList<QWidget*> targets;
    for (QCheckBox* box : boxes(form))
        targets << box;
    // The order must match the numbers in the data: boxes 0 to 6, then the size list 7, OK 8 and
    // Cancel 9.
    targets << form.cbb1 << form.btn3 << form.btn2;
    QWidget* target = targets.at(focused);
    target->setFocus();
    // Confirms that the focus really moved; otherwise the row would pass without testing its
    // widget.
    QCOMPARE(QApplication::focusWidget(), target);
    // Neither accepting nor rejecting gives -1, so finding it unchanged shows that the dialog was
    // not finished at all.
    form.setResult(-1);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), -1);
    QCOMPARE(options(), before);
}

void TestPreferences::enterPressesFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onOk");
    for (const Key& key : kEnterKeys) {
        for (bool onOk : {true, false})
            QTest::addRow("%s on %s", key.name, onOk ? "OK" : "Cancel")
                << int(key.key) << int(key.modifiers) << onOk;
    }
}

void TestPreferences::enterPressesFocusedButton() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onOk);
    TestFolder folder;
    const QStringList before = options();
    TForm3 form;
    showActive(form);
    changeEverything(form);
    QPushButton* button = onOk ? form.btn3 : form.btn2;
    button->setFocus();
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(onOk ? QDialog::Accepted : QDialog::Rejected));
    // The edits differ from the stored options, so OK must leave the two lists unequal and Cancel
    // must leave them equal.
    QCOMPARE(options() == before, !onOk);
}

// Preferences names no default button: a button that has had the focus does not become one,
// so Enter elsewhere still does nothing.
void TestPreferences::noButtonBecomesDefault() {
    TestFolder folder;
    const QStringList before = options();
    TForm3 form;
    showActive(form);
    // Asks the buttons afresh on each call, because a QDialog can move its default button as the
    // focus moves.
    const auto anyDefault = [&form] { return form.btn3->isDefault() || form.btn2->isDefault(); };
    QVERIFY(!anyDefault());
    // Once round the tab order, through Cancel and OK.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!anyDefault());
    }
    // The tab order has ten stops, so ten Tabs end where they began. Had a stop been added or
    // lost, the focus would be elsewhere.
    QCOMPARE(QApplication::focusWidget(), form.chk1);
    form.setResult(-1);
    QTest::keyClick(form.chk1, Qt::Key_Return);
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), -1);
    QCOMPARE(options(), before);
}

// A screen reader names the size list by the label beside it, which reads its own text.
void TestPreferences::fontSizeLabelledByItsLabel() {
    TestFolder folder;
    TForm3 form;
    // Qt keeps ownership of the interfaces it returns for widgets, so they are not deleted here.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(form.lbl1);
    QCOMPARE(label->text(QAccessible::Name), form.lbl1->text());
    QAccessibleInterface* sizes = QAccessible::queryAccessibleInterface(form.cbb1);
    QStringList labels; // the group box "Editor" labels what it holds as well
    // Asks only for objects that label the list; each pair holds the labelling object's interface
    // and the relation.
    for (const auto& [labelling, relation] : sizes->relations(QAccessible::Label))
        labels.append(labelling->text(QAccessible::Name));
    QCOMPARE(labels, QStringList({"Font Size: ", "Editor"}));
    // Not every screen reader follows the relation: the name holds the label and the size.
    QCOMPARE(sizes->text(QAccessible::Name), QStringLiteral("Font Size: 11"));
    // The name must follow the selection without the form being rebuilt, while the value stays the
    // bare size.
    form.cbb1->setCurrentIndex(form.cbb1->findText("14"));
    QCOMPARE(sizes->text(QAccessible::Name), QStringLiteral("Font Size: 14"));
    QCOMPARE(sizes->text(QAccessible::Value), QStringLiteral("14"));
    // A single & marks a shortcut letter and is dropped, and && stands for one &. This text has no
    // trailing space, yet the name still has exactly one space before the size.
    form.lbl1->setText("&Font && size:");
    QCOMPARE(sizes->text(QAccessible::Name), QStringLiteral("Font & size: 14"));
}

// Widgets need a QApplication, which QTEST_MAIN creates; the guiless variant would not do here.
QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
