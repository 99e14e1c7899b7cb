// The window's line edit. Its maximum length limits what the user types or
// pastes, never a text that the program sets: an hour of "200" read from the
// unit must reach the range clamp whole, not as "20", and a profile value of
// any length loads whole. QLineEdit's own maximum length cuts program-set
// texts too, so this class keeps its own and sets QLineEdit's out of reach.
//
// Text that arrives without typing (a paste by key, context menu or middle
// click, a drop, an input method's commit) keeps its first line only and
// loses its other control characters, as PastedLine says, and then as much
// of it as fits the limit goes in. Into a text already longer than the limit
// (one a profile brought) nothing goes; deleting from it works.
#pragma once

#include <QClipboard>
#include <QLineEdit>

// `text` up to its first line break, without the control characters
// (tab and the like) that stand in that part.
QString PastedLine(const QString& text);

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    // The platform's default limit, as a QLineEdit has it.
    static constexpr int DefaultMaxLength = 32767;

    explicit TEdit(QWidget* parent = nullptr);

    int maxLength() const { return limit_; }
    void setMaxLength(int length) { limit_ = length; }

    // Pastes the clipboard's text as described above. Hides QLineEdit::paste,
    // which is not virtual; the context menu's Paste is routed here too.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // How many characters may still go in, the selection being replaced.
    int Room(int replaced) const;
    QString Fitting(const QString& incoming, int replaced) const;

    int limit_ = DefaultMaxLength;
};
