// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/NormalBounds.h"

#include "platform/system/WindowManagerStates.h"
#include "platform/system/X11Window.h"
#include "platform/widgets/Application.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

// How long after it is shown or restored the window keeps to its bounds while the
// window manager frames it: as long as a busy desktop may take.
constexpr qint64 PatienceMs = 3000;
// How soon the frame is looked at again, for a change that no event tells of.
constexpr int LookAgainMs = 50;
// The asks kept for telling the window manager's answers from other moves.
constexpr std::size_t MaxAsks = 16;

// States in which the window does not stand at its normal bounds.
constexpr Qt::WindowStates NotNormal =
    Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
// Those the window manager gives a size of its own.
constexpr Qt::WindowStates Sized = Qt::WindowMaximized | Qt::WindowFullScreen;

// The frame's extents the X server holds, in Qt's pixels as the window's
// geometry is: the server's are the screen's, twice as many on a screen Qt
// scales by 2.
std::optional<QMargins> serverFrame(QWindow* window)
{
    const std::optional<QMargins> native = X11Window::FrameExtents(X11Window::NativeId(window));
    if (!native)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatio();
    const auto scaled = [ratio](int pixels) { return qRound(pixels / ratio); };
    return QMargins(scaled(native->left()), scaled(native->top()), scaled(native->right()),
                    scaled(native->bottom()));
}

} // namespace

TNormalBounds::TNormalBounds(QWidget* window)
    : QObject(window), window_(window), place_(window->frameGeometry().topLeft()),
      size_(window->frameGeometry().size()), lookAgain_(new QTimer(this)), readFrame_(serverFrame),
      stateWait_(new QTimer(this))
{
    setObjectName(QStringLiteral("NormalBounds"));
    // Every move the window system reports is needed to tell someone else's move
    // from an answer. Qt's X11 connection drops a report of the window's place
    // when another for the window is already queued behind it: another program's
    // move followed at once by the answer to an ask on its way would read as that
    // answer alone, and the ask would undo the move.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    lookAgain_->setObjectName(QStringLiteral("BoundsRecheck"));
    lookAgain_->setSingleShot(true);
    lookAgain_->setInterval(LookAgainMs);
    connect(lookAgain_, &QTimer::timeout, this, GuardedSlot([this] { recheck(Cause::Look); }));
    // A window manager that never takes the state the window was shown in: the
    // normal state it leaves counts after all.
    stateWait_->setSingleShot(true);
    stateWait_->setInterval(int(PatienceMs));
    connect(stateWait_, &QTimer::timeout, this, GuardedSlot([this] {
                // A clock that waited its turn on a busy machine may not have read
                // the window manager's latest events yet: the server's word.
                if (QWindow* handle = window_->windowHandle();
                    handle && WindowManagerStates::SizedByWindowManager(handle).value_or(false)) {
                    stateWait_->start();
                    return;
                }
                awaitingState_ = false;
                leavingSized_ = false;
                recheck(Cause::NewState);
            }));
    window_->installEventFilter(this);
}

void TNormalBounds::SetPlace(QPoint place)
{
    place_ = place;
    keep();
}

void TNormalBounds::SetSize(QSize size)
{
    size_ = size;
    keep();
}

void TNormalBounds::MoveBeforeShown(QPoint place)
{
    place_ = place;
    window_->move(place);
}

bool TNormalBounds::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_->windowHandle() && event->spontaneous() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The window's own events read the window's latest geometry: of reports
        // that come together they tell the last alone, and another program's move
        // followed at once by an answer would pass for the answer. A report that
        // a later one has overtaken is judged here, by what it tells.
        const QRect latest = window_->windowHandle()->geometry();
        bool overtaken = false;
        if (event->type() == QEvent::Move) {
            reported_.moveTopLeft(static_cast<QMoveEvent*>(event)->pos());
            overtaken = reported_.topLeft() != latest.topLeft();
        } else {
            reported_.setSize(static_cast<QResizeEvent*>(event)->size());
            overtaken = reported_.size() != latest.size();
        }
        // Judged only for someone else's move at an asked size: an answer, or a
        // size on the way to a state, that a later report has overtaken tells
        // where the window was, not where it is.
        if (overtaken) {
            report_ = reported_;
            Guarded([this] {
                if (sizedAsAsked() && !placedAsAsked(frameNow()))
                    changed();
            });
            report_.reset();
        }
    }
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // What the window system reports; the window's own asks come back at
            // once, not as spontaneous events.
            if (event->spontaneous())
                Guarded([this] { changed(); });
            break;
        case QEvent::Show:
            if (QWindow* handle = window_->windowHandle()) {
                handle->installEventFilter(this);
                reported_ = window_->geometry();
            }
            awaitingState_ = bool(window_->windowState() & Sized);
            leavingSized_ = false;
            stateWait_->stop();
            Guarded([this] { recheck(Cause::NewState); });
            break;
        case QEvent::WindowStateChange:
            Guarded([&] {
                stateChanged(event->spontaneous(),
                             static_cast<QWindowStateChangeEvent*>(event)->oldState());
            });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TNormalBounds::keep()
{
    state_ = State::Pending;
    movedTo_.reset();
    firstLook_.invalidate();
    if (window_->isVisible())
        recheck(Cause::NewState);
    else if (!(window_->windowState() & NotNormal))
        ask(frameNow());
}

void TNormalBounds::changed()
{
    // Given a size of the window manager's own in that state: it has taken it,
    // whether or not it said so (openbox and xfwm4 keep the state Qt asked for
    // at a start and only resize).
    if ((window_->windowState() & Sized) && !sizedAsAsked()) {
        sizedByManager_ = geometryNow().size();
        if (awaitingState_) {
            awaitingState_ = false;
            stateWait_->stop();
        }
    }
    // Resized out of the window manager's size for that state: the restore is
    // under way, and the bounds are asked for as after any new state.
    if (leavingSized_ && geometryNow().size() != sizedByManager_) {
        leavingSized_ = false;
        awaitingState_ = false;
        stateWait_->stop();
        recheck(Cause::NewState);
        return;
    }
    recheck(Cause::Changed);
}

void TNormalBounds::stateChanged(bool spontaneous, Qt::WindowStates old)
{
    leavingSized_ = false;
    if (window_->windowState() & NotNormal) {
        // Maximized or full screen, but still at a size the window asked for:
        // the window manager has not framed it so yet, and a normal state before
        // that is a moment on its way there (marco reports none at all while it
        // maps a window, and while it takes a full screen asked for then).
        awaitingState_ = (window_->windowState() & Sized) && sizedAsAsked();
        if (!awaitingState_)
            stateWait_->stop();
    } else if (awaitingState_ && spontaneous) {
        // No restore: the window manager is on its way to the state.
        if (!stateWait_->isActive())
            stateWait_->start();
        return;
    } else if (spontaneous && (old & Sized) && geometryNow().size() == sizedByManager_) {
        // Out of the state but still at the size the window manager gave it
        // there: marco empties the states for a moment after it has maximized a
        // window at its start. The restore counts once the window is resized, or
        // after patience.
        leavingSized_ = true;
        awaitingState_ = true;
        stateWait_->start();
        return;
    } else {
        awaitingState_ = false;
        stateWait_->stop();
    }
    recheck(Cause::NewState);
}

void TNormalBounds::recheck(Cause why)
{
    // A maximized or minimized window takes its bounds when it is restored.
    if (state_ == State::Idle || awaitingState_ || !window_->isVisible() ||
        (window_->windowState() & NotNormal))
        return;
    if (state_ == State::Pending) {
        state_ = State::Asking;
        firstLook_.start();
    }
    const QMargins m = frameNow();
    // Moved by someone else: the window stands where it was put, in whatever frame
    // it has now.
    if (movedTo_)
        place_ = *movedTo_ - QPoint(m.left(), m.top());
    if (framedAtBounds(m) || firstLook_.elapsed() > PatienceMs) {
        end();
        return;
    }
    lookAgain_->start();
    const bool newFrame = asks_.empty() || m != asks_.back().margins;
    switch (why) {
    case Cause::NewState:
        ask(m);
        break;
    case Cause::Look:
        if (newFrame)
            ask(m);
        break;
    case Cause::Changed:
        if (!sizedAsAsked())
            end(); // resized by someone else: the size is theirs
        else if (placedAsAsked(m))
            ask(m);
        else
            standAsMoved(m);
        break;
    }
}

bool TNormalBounds::placedAsAsked(const QMargins& m) const
{
    const QPoint now = geometryNow().topLeft();
    // Wide: an asked place may stand at the very end of the 32-bit range.
    return std::any_of(asks_.begin(), asks_.end(), [&](const Ask& a) {
        const qint64 x = qint64(a.place.x()) + m.left() - a.margins.left();
        const qint64 y = qint64(a.place.y()) + m.top() - a.margins.top();
        return now == a.place || (now.x() == x && now.y() == y);
    });
}

bool TNormalBounds::sizedAsAsked() const
{
    const QSize now = geometryNow().size();
    return std::any_of(asks_.begin(), asks_.end(), [&](const Ask& a) { return now == a.size; });
}

void TNormalBounds::ask(const QMargins& m)
{
    // A size below the window's minimum (none at all, or negative) is drawn at
    // that minimum; an empty window would never be shown.
    // Nor is a size beyond all the screens together drawn: the window's image
    // alone would not fit in memory. Sizes are worked out wide, since a stored
    // size may be anywhere in 32 bits.
    const QSize least = window_->minimumSize().expandedTo(QSize(1, 1));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize most = (screen ? screen->virtualGeometry().size() : QSize(4096, 4096))
                           .boundedTo(window_->maximumSize())
                           .expandedTo(least);
    const auto fit = [](qint64 size, int lowest, int highest) {
        return int(std::clamp<qint64>(size, lowest, highest));
    };
    const QSize inner(
        fit(qint64(size_.width()) - m.left() - m.right(), least.width(), most.width()),
        fit(qint64(size_.height()) - m.top() - m.bottom(), least.height(), most.height()));
    if (!window_->isVisible()) {
        // What the window has when it is first framed, or restored from another
        // state: the window manager may answer with it.
        if (!asks_.empty() && asks_.back().beforeShown)
            asks_.pop_back();
        asks_.push_back({place_, inner, QMargins(), true});
        window_->move(place_);
        window_->resize(inner);
        return;
    }
    // One request for place and size, so that the window manager answers both at
    // once.
    const auto place = [&](int outer, int margin) {
        return fit(qint64(outer) + margin, std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max());
    };
    const QPoint at(place(place_.x(), m.left()), place(place_.y(), m.top()));
    // A few asks are made before the frame matches; should a window manager keep
    // answering otherwise until the recheck gives up, the oldest after the first
    // make room.
    if (asks_.size() >= MaxAsks)
        asks_.erase(asks_.begin() + 1);
    asks_.push_back({at, inner, m, false});
    window_->setGeometry(QRect(at, inner));
}

QRect TNormalBounds::geometryNow() const
{
    return report_.value_or(window_->geometry());
}

QMargins TNormalBounds::frameNow() const
{
    QWindow* handle = window_->windowHandle();
    if (!handle)
        return QMargins();
    return readFrame_(handle).value_or(handle->frameMargins());
}

bool TNormalBounds::framedAtBounds(const QMargins& m) const
{
    const QRect outer = geometryNow().marginsAdded(m);
    return !m.isNull() && outer.topLeft() == place_ && outer.size() == size_;
}

void TNormalBounds::standAsMoved(const QMargins& m)
{
    // The place is the mover's from now on; the size is still the stored one. The
    // asks made so far stay known: one still on its way is then taken for an
    // answer, and the ask after it puts the window back where it was moved.
    // Kept as the place of the window inside its frame, for the server may tell
    // of the frame the window manager answered with only after the answer: an
    // answer misjudged so then stands at the stored place once the frame is known.
    movedTo_ = geometryNow().topLeft();
    place_ = *movedTo_ - QPoint(m.left(), m.top());
    ask(m);
}

void TNormalBounds::end()
{
    state_ = State::Idle;
    movedTo_.reset();
    asks_.clear();
    lookAgain_->stop();
}
