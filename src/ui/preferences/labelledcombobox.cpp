/*
 * Gives a combo box an accessible interface whose name joins its label and its current item. The
 * first box constructed installs a factory with Qt, which calls it when assistive technology asks
 * about an object. The factory answers for this one class name and returns null for others,
 * leaving them to Qt. The interface keeps no copy of label or item but reads both from the widgets
 * at each query.
 */
#include "ui/preferences/labelledcombobox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLabel>

namespace {
class AccessibleLabelledComboBox : public QAccessibleWidget {
public:
    explicit AccessibleLabelledComboBox(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString label = labelText();
            // The label "Font Size: " arrives trimmed, so with item 14 the name is "Font Size:
            // 14"; without a label the item stands alone.
            return label.isEmpty() ? box()->currentText() : label + ' ' + box()->currentText();
        }
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        return state;
    }

    // The list of items, as a screen reader walks into it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Both actions toggle the list, so pressing an open box closes it.
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

private:
    // The cast holds because the factory creates this interface for combo boxes only.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    // The label's text as a screen reader says it: without the ampersand that marks its access
    // key (a doubled one stands for itself) and the blanks around it.
    QString labelText() const {
        const QWidget* parent = box()->parentWidget();
        if (!parent)
            return {};
        // Only labels directly under the box's own parent are looked at; a buddy label placed
        // elsewhere is not found.
        for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->buddy() != box())
                continue;
            const QString text = label->text();
            QString spoken;
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Skips the ampersand and takes the next character as it is: "&Size && Font"
                // becomes "Size & Font". One at the very end has nothing to mark and stays.
                if (text[i] == QLatin1Char('&') && i + 1 < text.size())
                    ++i;
                spoken += text[i];
            }
            return spoken.trimmed();
        }
        return {};
    }
};

QAccessibleInterface* accessibleLabelledComboBox(const QString& className, QObject* object) {
    if (className == QLatin1String(LabelledComboBox::staticMetaObject.className()) &&
        object->isWidgetType())
        return new AccessibleLabelledComboBox(static_cast<QComboBox*>(object));
    return nullptr;
}
} // namespace

LabelledComboBox::LabelledComboBox(QWidget* parent) : QComboBox(parent) {
    // A local static is initialised once, so further boxes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleLabelledComboBox);
        return true;
    }();
    Q_UNUSED(installed);
}
