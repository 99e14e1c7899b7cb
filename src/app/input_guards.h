// The two guards of the number edits: the key filter (edt_key1KeyPress) on
// the phone, password, time and interval edits, and the range clamps
// (edt_gkh1Change, edt_gjf1Change, edt_xjsjChange) on the time and interval
// edits. SMS texts and the port box have neither.
#pragma once

#include <QObject>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QString;
class QWidget;

// The character a key press types into an edit, control characters
// included (Ctrl+V types 22, Enter 13); empty for keys that type none, such
// as the arrows, Delete, Home, End and Tab.
std::optional<QChar> TypedCharacter(const QKeyEvent& event);

// Digits and backspace pass; "+" passes only into an empty text, wherever
// the caret stands; every other character is swallowed.
bool edt_key1KeyPress(QChar key, const QString& text);

// Sets an empty text to "0", a text that is no number to "0" and a number
// above `bound` to the bound's digits; leaves every other text alone.
void RangeClamp(QLineEdit& edit, int bound);

// Installs both guards on the window's edits, as the memory map assigns them.
void InstallInputGuards(QWidget& window);

class NumberKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
