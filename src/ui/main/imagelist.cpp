/*
 * Turns icon names and toolbar indexes into icons from the program's built-in resources, with
 * every request passing through namedIcon.
 */
#include "ui/main/imagelist.h"

#include <QHash>

// Resources of a static library are registered by hand, once.
static void registerResources() {
    // The static's initializer runs at the first call only, so later icons skip the registration.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon namedIcon(const QString& name) {
    // Must come before the lookup, or the ":/icons" paths would not be found.
    registerResources();
#ifdef QUILLORY_RENDERED_ICONS
    return QIcon(QStringLiteral(":/icons/%1.ico").arg(name));
#else
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
#endif
}

QIcon il1Image(int index) {
    static const QHash<int, QString> files{{1, "add"},    {2, "view"},     {3, "delete"},
                                           {4, "groups"}, {5, "groupadd"}, {6, "groupremove"},
                                           {7, "search"}, {8, "clear"},    {10, "quit"}};
    return namedIcon(files.value(index));
}

QIcon textSearchImage() {
    return namedIcon(QStringLiteral("searchtext"));
}

QIcon programIcon() {
    return namedIcon(QStringLiteral("quillory"));
}
