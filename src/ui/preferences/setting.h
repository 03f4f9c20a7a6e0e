#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The preferences: the options of the main window and of the editor. Made for one modal run
// and destroyed afterwards; OK copies the controls into the option variables (in memory only:
// the opener writes the settings file), Cancel and the close button leave them alone.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    // The controls, by their names.
    QWidget* pnl1 = nullptr;
    QGroupBox* grp1 = nullptr; // General
    QCheckBox* chk1 = nullptr; // RememberMWP
    QCheckBox* chk2 = nullptr; // RememberMWS
    QCheckBox* chk3 = nullptr; // MinimizeST
    QGroupBox* grp2 = nullptr; // Editor
    QCheckBox* chk4 = nullptr; // RememberEWP
    QCheckBox* chk5 = nullptr; // RememberEWS
    QLabel* lbl1 = nullptr;
    QComboBox* cbb1 = nullptr; // EditorFontSize
    QCheckBox* chk6 = nullptr; // AutoSave
    QCheckBox* chk7 = nullptr; // WordWrap
    QWidget* pnl2 = nullptr;
    QPushButton* btn3 = nullptr; // OK
    QPushButton* btn2 = nullptr; // Cancel

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fitCheckBoxes();
    void FormCreate();
    void btn3Click();
    void btn2Click();
};
