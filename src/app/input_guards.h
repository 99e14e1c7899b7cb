// The key filter (edt_key1KeyPress) as the Qt window applies it: every
// character typed into an edit is put to the window model before the edit
// takes it. Keys that type no character (arrows, Delete, Home, End, Tab)
// pass untouched.
#pragma once

#include <QObject>

#include <optional>

class QKeyEvent;

namespace kv73 {
class WindowModel;
}

// The character a key press types into an edit, control characters
// included (Ctrl+V types 22, Enter 13); empty for keys that type none, such
// as the arrows, Delete, Home, End and Tab.
std::optional<QChar> TypedCharacter(const QKeyEvent& event);

// Watches the edits it is installed on, by their object names.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    KeyFilter(const kv73::WindowModel& model, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const kv73::WindowModel& model_;
};
