#include "tedit.h"

#include <QValidator>

// QLineEdit undoes a user's edit that makes valid input invalid, and takes a
// program-set text as it is; that is exactly the typing limit wanted here.
class TypingLimit : public QValidator {
public:
    explicit TypingLimit(QObject* parent)
        : QValidator(parent)
    {
    }

    State validate(QString& input, int&) const override
    {
        return input.size() > length ? Invalid : Acceptable;
    }

    int length = 32767;
};

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
    , limit_(new TypingLimit(this))
{
    setValidator(limit_);
}

int TEdit::maxLength() const
{
    return limit_->length;
}

void TEdit::setMaxLength(int length)
{
    limit_->length = length;
}
