#include "input_guards.h"

#include "cp1252.h"
#include "field_rules.h"
#include "memory_map.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace kv73;

namespace {

constexpr char16_t Backspace = 0x08;
constexpr char16_t CarriageReturn = 0x0D;
constexpr char16_t EscapeCharacter = 0x1B;
constexpr char16_t DeleteCharacter = 0x7F;

QChar ControlCharacter(QChar c)
{
    return QChar(static_cast<char16_t>(c.unicode() & 0x1F));
}

// Every field but the SMS texts holds digits: phone numbers, the password and
// the byte fields.
bool IsNumberField(const MapField& field)
{
    return field.width != SmsWidth;
}

QLineEdit* FieldEdit(QWidget& window, const MapField& field)
{
    return window.findChild<QLineEdit*>(
        QString::fromLatin1(field.control.data(), static_cast<qsizetype>(field.control.size())));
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
    if (text.size() > 1)
        return QChar(QChar::ReplacementCharacter);
    return ctrl ? ControlCharacter(text.front()) : text.front();
}

bool edt_key1KeyPress(QChar key, const QString& text)
{
    if (key == QChar(Backspace) || (key >= u'0' && key <= u'9'))
        return true;
    return key == u'+' && text.isEmpty();
}

void RangeClamp(QLineEdit& edit, int bound)
{
    // Setting the text runs this clamp again at once; the nested run finds
    // its own result and sets nothing.
    const QString clamped = FromCp1252(ClampedText(ToCp1252(edit.text()), bound));
    if (clamped != edit.text())
        edit.setText(clamped);
}

bool NumberKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* edit = qobject_cast<QLineEdit*>(watched);
    const std::optional<QChar> key = TypedCharacter(*static_cast<QKeyEvent*>(event));
    return edit && key && !edt_key1KeyPress(*key, edit->text());
}

void InstallInputGuards(QWidget& window)
{
    auto* filter = new NumberKeyFilter(&window);
    for (const MapField& field : MemoryMap) {
        QLineEdit* edit = FieldEdit(window, field);
        if (!edit || !IsNumberField(field))
            continue;
        // Typed characters only: an input method would insert text unseen.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(filter);
        if (field.kind == FieldKind::Byte) {
            const int bound = field.upperBound;
            QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, bound] { RangeClamp(*edit, bound); });
        }
    }
}
