#include "ui/main/checkmarkmenu.h"

#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {
class CheckedMarksOnly : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item ||
            item->checkType == QStyleOptionMenuItem::NotCheckable || item->checked) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Drawn as an entry without a check; the menu keeps the check column for every entry,
        // so the captions stay in line.
        QStyleOptionMenuItem unchecked(*item);
        unchecked.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &unchecked, painter, widget);
    }
};
} // namespace

void showOnlyCheckedMarks(QMenu* menu) {
    auto* style = new CheckedMarksOnly;
    style->setParent(menu);
    menu->setStyle(style);
}
