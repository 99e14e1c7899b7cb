// The window's line edit. What typing and text that arrives without typing
// (a paste by key, context menu or middle click, a drop, an input method's
// commit) may put in is the window model's to say: the edit asks it through
// the field it is bound to. A text that the program sets goes in whole,
// however long: QLineEdit's own maximum length, which would cut it, is set
// out of reach.
#pragma once

#include <QClipboard>
#include <QLineEdit>

#include <string>

namespace kv73 {
class WindowModel;
}

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);

    // From now on the edit asks `model` what may go into `control`.
    void Bind(const kv73::WindowModel& model, std::string control);

    // Pastes the clipboard's text as the model fits it. Hides
    // QLineEdit::paste, which is not virtual; the context menu's Paste is
    // routed here too.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What of `incoming` goes in, `replaced` units of the text being replaced.
    QString Fitting(const QString& incoming, int replaced) const;

    const kv73::WindowModel* model_ = nullptr;
    std::string control_;
};
