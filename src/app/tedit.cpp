/*
 * Puts text the user brings in before the model ahead of letting QLineEdit insert it. Typed keys
 * are let through or dropped whole by TypingFits, while pastes, commits and drops are cut to what
 * Fitting returns. Each handler then passes the result to the base class, so cursor, selection and
 * undo stay QLineEdit's work. An edit that was never bound takes everything unchanged.
 */
#include "tedit.h"

#include "window_model.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <limits>

namespace {

// Whether QLineEdit would insert the key's text, as it decides.
bool TypesText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // Comes before the modifier test, so a format character counts as text even with Ctrl held.
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse || c.isHighSurrogate();
}

// Ctrl+Shift+Insert pastes the selection where the system has one.
QClipboard::Mode PasteMode(const QKeyEvent& event)
{
    const bool selection = event.key() == Qt::Key_Insert
                           && event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
                           && QGuiApplication::clipboard()->supportsSelection();
    return selection ? QClipboard::Selection : QClipboard::Clipboard;
}

} // namespace

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::Bind(const kv73::WindowModel& model, std::string control)
{
    // Just the address is kept, so the model must outlive the edit's use of it.
    model_ = &model;
    control_ = std::move(control);
}

QString TEdit::Fitting(const QString& incoming, int replaced) const
{
    if (!model_)
        return incoming;
    const std::u16string fitting = model_->Pasted(control_, incoming.toStdU16String(),
                                                  static_cast<std::size_t>(replaced));
    return QString::fromStdU16String(fitting);
}

void TEdit::paste(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString clip = QGuiApplication::clipboard()->text(mode);
    // With a selection, an empty text is inserted too, which deletes the selected text.
    if (!clip.isEmpty() || hasSelectedText())
        insert(Fitting(clip, selectionLength()));
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    // Caught here because the base class would call its own paste, which is not virtual, and skip
    // the fitting.
    if (event->matches(QKeySequence::Paste)) {
        paste(PasteMode(*event));
        event->accept();
        return;
    }
    // Sizes are in UTF-16 units, so a surrogate pair counts as two. A refused key is still
    // accepted as an event, so it does not travel on to the parent widget.
    if (model_ && TypesText(*event)
        && !model_->TypingFits(control_, static_cast<std::size_t>(event->text().size()),
                               static_cast<std::size_t>(selectionLength()))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    const QString fitting = Fitting(commit, selectionLength() + event->replacementLength());
    // A commit that fits whole, or an empty one during composition, goes on as the original event.
    if (fitting == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The copy keeps the composition text, attributes and replacement range; just the commit
    // differs.
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(fitting, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&fitted);
    event->setAccepted(fitted.isAccepted());
}

void TEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    if (!isReadOnly()) {
        // Without a selection the paste replaces nothing, and its selection length is 0.
        deselect();
        paste(QClipboard::Selection);
    }
    event->accept();
}

void TEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // Qt 6.4 connects the menu's Paste by name; later versions by member.
        const bool paste = disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
                           || disconnect(action, &QAction::triggered, this, &QLineEdit::paste);
        // A disconnect succeeds only where the connection existed, which identifies Paste without
        // looking at its label. It also removes the base class's slot, so the text goes in once.
        if (paste)
            connect(action, &QAction::triggered, this, [this] { this->paste(); });
    }
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// A drop inserts at the drop point and replaces nothing.
void TEdit::dropEvent(QDropEvent* event)
{
    if (isReadOnly() || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Lives on the stack, which is enough because the base class handles the drop before
    // returning.
    QMimeData fitting;
    fitting.setText(Fitting(event->mimeData()->text(), 0));
    QDropEvent fitted(event->position(), event->possibleActions(), &fitting, event->buttons(), event->modifiers());
    fitted.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&fitted);
    // The sender looks at the original event, so the outcome is copied back to it.
    event->setDropAction(fitted.dropAction());
    event->setAccepted(fitted.isAccepted());
}
