#pragma once

#include <QComboBox>

// A drop-down list that screen readers read with its label. On Linux Qt names a drop-down list
// by its current item alone and leaves the label to a relation that screen readers may pass
// over, so that the font size list was heard as "14, combo box". This one is named by its label
// (the QLabel whose buddy it is) and its current item, "Font Size: 14", and a change of the item
// is told as a change of that name.
class LabelledComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LabelledComboBox(QWidget* parent = nullptr);
};
