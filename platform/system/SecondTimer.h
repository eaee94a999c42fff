// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/TimeSource.h"

#include <QObject>
#include <QtGlobal>

// Fires at the start of each whole second of the real-time clock, so the text it
// refreshes changes with the clock's second; and at once when the clock is set.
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
    void wake(TTimeSource::Wake why);

    bool active_ = false;
    qint64 deadline_ = 0;
};
