/*
 * Compares the width each shown text of a window needs with the width its widget leaves for it.
 * MeasureTexts walks the widget tree, picks a helper by widget class and collects one TextRoom per
 * text. For buttons, group boxes and edits the helpers fill in a style option from the widget's
 * state and ask its style for the rectangle, so that a style sheet counts too. Widths are read as
 * they stand, so the window must have its final layout before the call.
 */
#include "text_fit.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

namespace {

// QLineEdit keeps this much room on either side of its text, inside the
// style's contents rect and the text margins.
constexpr int LineEditTextMargin = 2;

// QFontInfo tells the size of the font actually in use; QFont::pixelSize() would give -1 for a
// font set in points.
int PixelSize(const QWidget& widget)
{
    return QFontInfo(widget.font()).pixelSize();
}

// With TextShowMnemonic the "&" that marks a shortcut takes no width, so "&Stop" is as wide as
// "Stop". A text with line breaks counts with its widest line.
int TextWidth(const QWidget& widget, const QString& text)
{
    return QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, text).width();
}

// The size hint already includes the label's margins and frame, so it is held against the full
// width and not against the contents rect.
TextRoom Label(const QLabel& label)
{
    return {TextRoom::Kind::Label,    label.objectName(), label.text(),
            label.sizeHint().width(), label.width(),      PixelSize(label)};
}

// The caption is drawn into the contents rect and clipped to it.
TextRoom Button(const QPushButton& button)
{
    // Filled by hand because QPushButton::initStyleOption is protected. The feature flags matter
    // for the width: a style may set aside room for the frame of a default button, which narrows
    // the contents.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.features = QStyleOptionButton::None;
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    return {TextRoom::Kind::Button,           button.objectName(), button.text(),
            TextWidth(button, button.text()), contents.width(),    PixelSize(button)};
}

// The style places the title's rect (which is as wide as its text, padding
// included) and may let it run past the box, where the box's clip cuts it.
TextRoom GroupTitle(const QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.activeSubControls = QStyle::SC_None;
    option.features = box.isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    // In the box's own coordinates. Its right edge, not its width, is what must fit: a title 100
    // wide that starts at 8 needs 108 and is cut in a box of 100.
    const QRect title = box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    return {TextRoom::Kind::GroupTitle, box.objectName(), box.title(),
            title.x() + title.width(),  box.width(),      PixelSize(box)};
}

// Takes away in turn what lies between the widget's edge and its text: the frame and padding
// through the style, the edit's text margins, and QLineEdit's fixed margin on both sides. A
// contents rect 100 wide without text margins leaves 96.
int LineEditTextRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return contents.marginsRemoved(edit.textMargins()).width() - 2 * LineEditTextMargin;
}

} // namespace

const char* KindName(TextRoom::Kind kind)
{
    switch (kind) {
    case TextRoom::Kind::Label:
        return "label";
    case TextRoom::Kind::Button:
        return "button";
    case TextRoom::Kind::GroupTitle:
        return "group box title";
    case TextRoom::Kind::PortItem:
        return "combo box item";
    case TextRoom::Kind::EditText:
        return "edit text";
    }
    // Reached only by a value outside the enum. As the switch has no default, a compiler can warn
    // when a new Kind gets no name.
    return "?";
}

std::vector<TextRoom> MeasureTexts(const QWidget& window)
{
    std::vector<TextRoom> rooms;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Asks whether the widget would show if the window did, so a window that has not been
        // shown yet can be measured too.
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->text().isEmpty())
                rooms.push_back(Label(*label));
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            if (!button->text().isEmpty())
                rooms.push_back(Button(*button));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            if (!box->title().isEmpty())
                rooms.push_back(GroupTitle(*box));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (const QLineEdit* edit = combo->lineEdit()) {
                // Every item is measured, not just the current one, as the user may choose any of
                // them. A combo box that is not editable has no line edit and adds nothing.
                for (int i = 0; i < combo->count(); ++i) {
                    const QString item = combo->itemText(i);
                    rooms.push_back({TextRoom::Kind::PortItem, combo->objectName(), item, TextWidth(*edit, item),
                                     LineEditTextRoom(*edit), PixelSize(*edit)});
                }
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // findChildren also returns the line edit inside a combo box. It is skipped here
            // because the branch above measures the box by its items.
            if (!qobject_cast<const QComboBox*>(edit->parentWidget()) && !edit->text().isEmpty())
                rooms.push_back({TextRoom::Kind::EditText, edit->objectName(), edit->text(),
                                 TextWidth(*edit, edit->text()), LineEditTextRoom(*edit), PixelSize(*edit)});
        }
    }
    return rooms;
}
