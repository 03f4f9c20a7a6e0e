#pragma once

#include "ui/editor/findtext.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// The modeless find dialog: search text, match case, whole word, direction and Find Next.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxTextLength = 255;

    explicit FindDialog(QWidget* parent);

    // Puts text into the search box, cut to its first 255 characters.
    void setFindText(const QString& text);
    FindRequest request() const;

    QLineEdit* findText = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWord = nullptr;
    QRadioButton* up = nullptr;
    QRadioButton* down = nullptr;

signals:
    // Find Next was pressed.
    void find();
};
