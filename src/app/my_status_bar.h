// The window's status bar: a row of sunken panels that carries the lamps as
// child controls. Its last panel, the message panel, reaches to the right
// edge; while a transfer runs, a slim progress bar stands at its right end,
// beside the panel's text.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TMYStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TMYStatusBar(QWidget* parent = nullptr);

    QLabel* MessagePanel() const;

    // Shows `done` of `total` requests in the progress bar, "MYSbar_progress".
    void ShowProgress(int done, int total);
    void HideProgress();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceProgressBar();

    QProgressBar* progress_ = nullptr; // made on first use, in the message panel
};
