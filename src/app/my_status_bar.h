// The window's status bar: a row of sunken panels that carries the lamps as
// child controls. Its last panel, the message panel, reaches to the right edge.
#pragma once

#include <QWidget>

class QLabel;

class TMYStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TMYStatusBar(QWidget* parent = nullptr);

    QLabel* messagePanel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
