// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <type_traits>

// Watches for a modal window of type T (a message box, a chooser) while the code
// under test runs its modal loop, and hands each new one to the handler, which
// records what it needs and closes it; the test compares afterwards. A window the
// handler leaves open (a check in it returned early, or the button it pressed did
// not close it) is closed here and fails the test, which would otherwise hang in
// that loop. The watch runs on a timer inside the loop; nothing sleeps.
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
            QPointer<T> watched(w);
            handler_(w);
            if (watched && watched->isVisible()) {
                if (!QTest::currentTestFailed())
                    QTest::qFail("the watched window was left open", __FILE__, __LINE__);
                if constexpr (std::is_base_of_v<QDialog, T>)
                    watched->done(QDialog::Rejected);
                else
                    watched->close();
            }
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
