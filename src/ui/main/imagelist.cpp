/*
 * Builds the program's icons from SVG files in the Qt resources; each public function registers
 * the resources first, since the paths lead nowhere without them.
 */
#include "ui/main/imagelist.h"

#include <QHash>

// Resources of a static library are registered by hand, once.
static void registerResources() {
    // The initializer of a local static runs once, however often icons are asked for.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon il1Image(int index) {
    static const QHash<int, QString> files{
        {1, "add"},    {2, "view"},   {3, "delete"}, {4, "groups"}, {5, "groupadd"},
        {6, "groupremove"}, {7, "search"}, {8, "clear"}, {10, "quit"}};
    registerResources();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(files.value(index)));
}

QIcon textSearchImage() {
    registerResources();
    return QIcon(QStringLiteral(":/icons/searchtext.svg"));
}

QIcon programIcon() {
    registerResources();
    return QIcon(QStringLiteral(":/icons/quillory.svg"));
}
