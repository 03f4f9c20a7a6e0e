#pragma once

#include "ui/main/main.h"

#include <QTableView>
#include <QtTest>

// A window on screen with the focus in the list, as after a start.
inline void showFocused(TQuilloryMF& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.lv1->setFocus();
    QTRY_VERIFY(window.lv1->hasFocus());
}
