#pragma once

#include <QIcon>

// The icon of the given name (its file name without the extension), sharp at every scaling.
QIcon namedIcon(const QString& name);

// The pictures of the main window by their index: 1 add, 2 view, 3 delete, 4 groups,
// 5 add group, 6 remove group, 7 search, 8 clear search, 10 quit.
QIcon il1Image(int index);

// The search box's sign that it searches the notes' text as well: a page under a magnifying
// glass.
QIcon textSearchImage();

// The program's icon, on the window and in the tray.
QIcon programIcon();
