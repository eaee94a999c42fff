// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/WindowCover.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class QWindow;

// Whether anyone can see a top-level window that is shown: not while it is
// minimized or unmapped, nor, on X11, while other windows cover it completely.
// Where the window system can tell, a window it has on the screen is seen
// whatever state a window manager left on it.
class TWindowVisibility : public QObject
{
    Q_OBJECT
public:
    // Makes the window system's half, given what to run when its answer changes.
    using CoverMaker = std::function<std::unique_ptr<TWindowCover>(std::function<void()>)>;

    explicit TWindowVisibility(QWidget* window, const CoverMaker& makeCover = MakeWindowCover);
    ~TWindowVisibility() override;

    // True while the window is shown and nobody can see it. Asking while it is
    // unseen makes the window owed a refresh: Revealed follows once it can be seen.
    bool Unseen();

signals:
    // The window can be seen: for the first time (before its first paint), or
    // again after it was found unseen.
    void Revealed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void see(QObject* watched, QEvent* event);
    bool unseenNow();
    void watchNativeWindow();
    void check();

    QWidget* window_;
    QWindow* watchedHandle_ = nullptr;
    std::unique_ptr<TWindowCover> cover_;
    bool owed_ = true;
    // The window's state as its events last told it.
    bool shown_ = false;
    bool minimized_ = false;
    bool exposed_ = false;
    // What the window system last said of a window marked minimized, and how many
    // more times it is asked before that answer stands.
    static constexpr int AsksAfterAChange = 3;
    int asksLeft_ = 0;
    bool viewable_ = false;
};
