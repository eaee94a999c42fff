// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <functional>

// Watches for a modal window of type T (a message box, a chooser) while the code
// under test runs its modal loop, and hands each new one to the handler, which
// closes it. The watch runs on a timer inside that loop; nothing sleeps.
template <class T> class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(T*)> handler) : handler_(std::move(handler))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible() || w == last_)
                return;
            last_ = w;
            ++seen_;
            handler_(w);
        });
        timer_.start();
    }

    int seen() const { return seen_; }

private:
    std::function<void(T*)> handler_;
    QTimer timer_;
    QPointer<T> last_;
    int seen_ = 0;
};
