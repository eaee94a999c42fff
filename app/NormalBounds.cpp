// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/NormalBounds.h"

#include "platform/widgets/Application.h"

#include <QEvent>
#include <QGuiApplication>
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

} // namespace

TNormalBounds::TNormalBounds(QWidget* window)
    : QObject(window), window_(window), place_(window->frameGeometry().topLeft()),
      size_(window->frameGeometry().size()), lookAgain_(new QTimer(this))
{
    lookAgain_->setObjectName(QStringLiteral("BoundsRecheck"));
    lookAgain_->setSingleShot(true);
    lookAgain_->setInterval(LookAgainMs);
    connect(lookAgain_, &QTimer::timeout, this, GuardedSlot([this] { recheck(Cause::Look); }));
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
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // What the window system reports; the window's own asks come back at
            // once, not as spontaneous events.
            if (event->spontaneous())
                Guarded([this] { recheck(Cause::Changed); });
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            Guarded([this] { recheck(Cause::NewState); });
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
    firstLook_.invalidate();
    if (window_->isVisible())
        recheck(Cause::NewState);
    else if (!(window_->windowState() & NotNormal))
        ask();
}

void TNormalBounds::recheck(Cause why)
{
    // A maximized or minimized window takes its bounds when it is restored.
    if (state_ == State::Idle || !window_->isVisible() || (window_->windowState() & NotNormal))
        return;
    if (state_ == State::Pending) {
        state_ = State::Asking;
        firstLook_.start();
    }
    if (framedAtBounds() || firstLook_.elapsed() > PatienceMs) {
        end();
        return;
    }
    lookAgain_->start();
    const bool newFrame = asks_.empty() || frameMargins() != asks_.back().margins;
    switch (why) {
    case Cause::NewState:
        ask();
        break;
    case Cause::Look:
        if (newFrame)
            ask();
        break;
    case Cause::Changed:
        if (answersAnAsk())
            ask();
        else
            standAsMoved();
        break;
    }
}

bool TNormalBounds::answersAnAsk() const
{
    const QRect now = window_->geometry();
    const QMargins m = frameMargins();
    // Wide: an asked place may stand at the very end of the 32-bit range.
    const auto placed = [&](const Ask& a) {
        const qint64 x = qint64(a.place.x()) + m.left() - a.margins.left();
        const qint64 y = qint64(a.place.y()) + m.top() - a.margins.top();
        return now.topLeft() == a.place || (now.x() == x && now.y() == y);
    };
    const auto sized = [&](const Ask& a) { return now.size() == a.size; };
    return std::any_of(asks_.begin(), asks_.end(), placed) &&
           std::any_of(asks_.begin(), asks_.end(), sized);
}

void TNormalBounds::ask()
{
    const QMargins m = frameMargins();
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

QMargins TNormalBounds::frameMargins() const
{
    return window_->windowHandle() ? window_->windowHandle()->frameMargins() : QMargins();
}

bool TNormalBounds::framedAtBounds() const
{
    return !frameMargins().isNull() && window_->frameGeometry().topLeft() == place_ &&
           window_->frameGeometry().size() == size_;
}

void TNormalBounds::standAsMoved()
{
    end();
    // An ask made on an older answer may still be on its way, and would undo the
    // move: the window asks for where it was put, which comes after it.
    if (QWindow* handle = window_->windowHandle())
        handle->setGeometry(window_->geometry());
}

void TNormalBounds::end()
{
    state_ = State::Idle;
    asks_.clear();
    lookAgain_->stop();
}
