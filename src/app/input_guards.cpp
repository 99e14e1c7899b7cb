/*
 * Turns a key press into the one character it types and lets the model refuse it. KeyFilter sits
 * in front of the watched edits: eventFilter gets the character from TypedCharacter and asks the
 * model under the edit's object name.
 */
#include "input_guards.h"

#include "window_model.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr char16_t Backspace = 0x08;
constexpr char16_t CarriageReturn = 0x0D;
constexpr char16_t EscapeCharacter = 0x1B;
constexpr char16_t DeleteCharacter = 0x7F;

// Keeps the low five bits: V is 0x56 and v is 0x76, and both give 0x16, which is 22.
QChar ControlCharacter(QChar c)
{
    return QChar(static_cast<char16_t>(c.unicode() & 0x1F));
}

} // namespace

std::optional<QChar> TypedCharacter(const QKeyEvent& event)
{
    const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier) && !event.modifiers().testFlag(Qt::AltModifier);
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return std::nullopt;
    case Qt::Key_Backspace:
        return QChar(ctrl ? DeleteCharacter : Backspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(CarriageReturn);
    case Qt::Key_Escape:
        return QChar(EscapeCharacter);
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return std::nullopt;
    // Text of two units, such as a surrogate pair, does not fit one QChar, so the replacement
    // character stands for it.
    if (text.size() > 1)
        return QChar(QChar::ReplacementCharacter);
    return ctrl ? ControlCharacter(text.front()) : text.front();
}

KeyFilter::KeyFilter(const kv73::WindowModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !qobject_cast<QLineEdit*>(watched))
        return false;
    const std::optional<QChar> key = TypedCharacter(*static_cast<QKeyEvent*>(event));
    // True swallows the key press; a key without a character gives false and reaches the edit.
    return key && !model_.KeyPasses(watched->objectName().toStdString(), key->unicode());
}
