// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <memory>

class QWidget;
class QWindow;
class TWindowCover;

// Whether anyone can see a top-level window that is shown: not while it is
// minimized or unmapped, nor, on X11, while other windows cover it completely.
class TWindowVisibility : public QObject
{
    Q_OBJECT
public:
    explicit TWindowVisibility(QWidget* window);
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
    bool unseenNow() const;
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
};
