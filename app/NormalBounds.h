// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QWidget;
class QWindow;

// Keeps a top-level window to the outer bounds it was given (frame included)
// while the window manager frames it: the frame's size is known only once the
// window is framed, and after a restore it changes with the state, not always
// with an event to tell of it.
//
//   state     what comes                                  then
//   any       bounds given, window hidden                 Pending: placed there if normal
//   any       bounds given, window shown                  Pending, then as "shown" below
//   Pending   shown, or restored to normal                Asking: ask
//   Asking    the frame matches the bounds                Idle
//   Asking    patience spent since the first look         Idle
//   Asking    shown, or restored to normal                Asking: ask
//   Asking    a look (timer) finds a new frame            Asking: ask
//   Asking    moved or resized as an answer to an ask     Asking: ask
//   Asking    moved otherwise, at an asked size           Asking: the place stands, ask
//   Asking    resized otherwise                           Idle: stands as it is
//   any       maximized, minimized or full screen         as it was, until restored
//
// An answer is what the window manager makes of one of the window's asks: the
// asked place or the asked place shifted by how much the frame's top-left
// margins have grown since, with an asked size; the place and the size may come
// from different asks. Anything else is someone else's (the user's drag, a
// placement rule, a script), which asking again would undo: a move keeps the
// stored size, a resize ends the keeping. Each look judges by the frame the
// window system holds now (on X11 the server's extents, read once), since
// Qt's own picture of the frame can be one event behind; and the server's own
// can be, under load, behind the window manager's answer, so a move is kept as
// where the window stands inside its frame, the frame it has at each look
// round it. A report is judged by the place and size it tells of, even one
// that a later report overtook before the clock read it.
//
// Shown maximized or full screen, or made so at a size it asked for, the window
// waits for the window manager to give it a size of its own in that state
// before a normal state counts as a restore: some report no state at all for a
// moment while they map a window (marco), and asking for the bounds then would
// undo the maximize.
class TNormalBounds : public QObject
{
    Q_OBJECT
public:
    explicit TNormalBounds(QWidget* window);

    QPoint Place() const { return place_; }
    QSize Size() const { return size_; }
    void SetPlace(QPoint place);
    void SetSize(QSize size);
    // Before the window is first shown: where it opens instead, without asking.
    void MoveBeforeShown(QPoint place);

    // The frame round the window as the window system holds it now; nothing
    // where it cannot tell, and Qt's picture of the frame is taken then. The
    // X server's extents unless replaced.
    using FrameReader = std::function<std::optional<QMargins>(QWindow*)>;
    void SetFrameReader(FrameReader read) { readFrame_ = std::move(read); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State
    {
        Idle,    // nothing to keep to
        Pending, // bounds given; the window is hidden or not in the normal state
        Asking   // shown normal, asked, and looked at since
    };
    enum class Cause
    {
        NewState, // shown, or its state changed
        Changed,  // moved or resized by the window system
        Look      // the look-again timer
    };
    struct Ask
    {
        QPoint place; // inside the frame
        QSize size;
        QMargins margins; // the frame when asked
        bool beforeShown;
    };

    void keep();
    void recheck(Cause why);
    void changed();
    void stateChanged(bool spontaneous, Qt::WindowStates old);
    void ask(const QMargins& m);
    void standAsMoved(const QMargins& m);
    void end();
    bool placedAsAsked(const QMargins& m) const;
    bool sizedAsAsked() const;
    bool framedAtBounds(const QMargins& m) const;
    QMargins frameNow() const;
    QRect geometryNow() const;

    QWidget* window_;
    QPoint place_;
    QSize size_;
    State state_ = State::Idle;
    QElapsedTimer firstLook_; // since the first look in the Asking state
    QTimer* lookAgain_;
    std::vector<Ask> asks_;
    FrameReader readFrame_;
    // The place and size the window system last told of, and while a report is
    // judged, the one it tells of.
    QRect reported_;
    std::optional<QRect> report_;
    // Where someone else moved the window, inside its frame.
    std::optional<QPoint> movedTo_;
    // Shown in another state than normal, which the window manager has not
    // reported yet; a normal state counts only once it has, or after patience.
    bool awaitingState_ = false;
    QTimer* stateWait_;
    // The size the window manager gave the window maximized or full screen, and
    // whether the window has left that state without being resized yet.
    QSize sizedByManager_;
    bool leavingSized_ = false;
};
