// A line edit whose maximum length limits what the user types or pastes, but
// never a text that the program sets: an hour of "200" read from the unit
// must reach the range clamp whole, not as "20". QLineEdit's own maximum
// length cuts program-set texts too, so this class hides it and leaves
// QLineEdit's limit at its default.
#pragma once

#include <QLineEdit>

class TypingLimit;

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit TEdit(QWidget* parent = nullptr);

    int maxLength() const;
    void setMaxLength(int length);

private:
    TypingLimit* limit_;
};
