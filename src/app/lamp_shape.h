// A status lamp: a filled circle, red or green, and nothing else.
#pragma once

#include "transfer_host.h"

#include <QColor>
#include <QWidget>

// The only two colours a lamp shows (clRed and clGreen).
inline const QColor LampRed{255, 0, 0};
inline const QColor LampGreen{0, 128, 0};

class LampShape : public QWidget {
    Q_OBJECT
public:
    explicit LampShape(QWidget* parent = nullptr);

    kv73::LampColour Colour() const { return colour_; }
    void SetColour(kv73::LampColour colour);
    QColor BrushColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kv73::LampColour colour_ = kv73::LampColour::Red;
};
