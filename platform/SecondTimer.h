#pragma once

#include <QObject>
#include <QtGlobal>

// Fires just after each whole second of the real-time clock, whenever the tick
// before it was handled, so the text it refreshes changes with the clock's second.
class TSecondTimer : public QObject
{
    Q_OBJECT
public:
    explicit TSecondTimer(QObject* parent = nullptr);
    ~TSecondTimer() override;

    void start();
    void stop();
    bool isActive() const { return active_; }

signals:
    void timeout();

private:
    void arm();
    void wake();

    bool active_ = false;
    qint64 deadline_ = 0;
};
