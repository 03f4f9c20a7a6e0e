#pragma once

#include <QString>

class QWidget;

// Every message box and input box of the program goes through here, so that tests can script
// the answers (setPrompts) instead of clicking dialogs.
class Prompts {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Prompts() = default;

    // Caption "Confirm", question icon, Yes and No with No as the default button.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The same with Yes as the default button, for a question whose No gives something up. Not
    // replaced, it asks as confirm() does.
    virtual bool confirmYesByDefault(QWidget* parent, const QString& text) {
        return confirm(parent, text);
    }
    // Caption "Confirm", question icon, Yes, No and Cancel with Yes as the default button.
    virtual Answer askYesNoCancel(QWidget* parent, const QString& text) = 0;
    // Information icon and an OK button.
    virtual void inform(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A one-line edit that starts empty; the typed text on OK, the empty text on Cancel.
    virtual QString askText(QWidget* parent, const QString& caption, const QString& prompt) = 0;
    // The error box: application title as caption, error icon, OK. The text is shown as
    // errorBoxText() makes it.
    virtual void showError(QWidget* parent, const QString& text) = 0;
};

// The prompts in use: the message boxes of Qt unless setPrompts() installed others.
Prompts& prompts();
// Installs other prompts (the caller keeps ownership); nullptr returns to Qt's boxes.
void setPrompts(Prompts* replacement);

// An error's text as the error box shows it: with a full stop added when its last character
// comes after the full stop in character order.
QString errorBoxText(const QString& text);

// The program file's name without its folder, cut at its first dot, every letter after the
// first in lower case: the caption of error boxes and the tray icon's tooltip.
QString applicationTitle();
