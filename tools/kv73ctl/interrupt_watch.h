// Ctrl+C (SIGINT), SIGTERM and SIGHUP as a Qt signal on the event thread.
// The first one is delivered; a second one ends the program at once.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(QObject* parent = nullptr);
    ~InterruptWatch() override;

signals:
    void Interrupted(int signal);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
