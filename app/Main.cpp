// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"

#include "app/Desktop.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/Panel.h"
#include "platform/SecondTimer.h"
#include "platform/TimeSource.h"
#include "platform/WindowVisibility.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>

TfrmMain* frmMain = nullptr;
bool FirstActivationDone = false;

namespace {

// Sizes outside this range cannot be drawn; they are drawn at the nearest one inside.
constexpr int MinDrawnFontSize = 1;
constexpr int MaxDrawnFontSize = 1000;

// How long after it is shown or restored the window keeps to its stored bounds
// while the window manager frames it.
constexpr qint64 NormalBoundsPatienceMs = 3000;
// How soon after the window's ask the window manager's own placement may still
// override it.
constexpr qint64 AnswerMs = 500;

// States in which the window does not stand at its normal bounds.
constexpr Qt::WindowStates NotNormal =
    Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tolvo Clock"));

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetBevels(TPanel::Bevel::Raised, TPanel::Bevel::Lowered);
    MakeClockPanelAccessible(Panel1, [this] { return TimeText(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    BackgroundColor1 = PopupMenu1->addAction(QStringLiteral("Options..."));
    BackgroundColor1->setObjectName(QStringLiteral("BackgroundColor1"));
    Font1 = PopupMenu1->addAction(QStringLiteral("About..."));
    Font1->setObjectName(QStringLiteral("Font1"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = PopupMenu1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(BackgroundColor1, &QAction::triggered, this, &TfrmMain::BackgroundColor1Click);
    connect(Font1, &QAction::triggered, this, &TfrmMain::Font1Click);
    connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);

    Timer1 = new TSecondTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &TSecondTimer::timeout, this, &TfrmMain::Timer1Timer);
    visibility_ = new TWindowVisibility(this);
    connect(visibility_, &TWindowVisibility::Revealed, this, &TfrmMain::Timer1Timer);
    normalBoundsTimer_ = new QTimer(this);
    normalBoundsTimer_->setObjectName(QStringLiteral("BoundsRecheck"));
    normalBoundsTimer_->setSingleShot(true);
    normalBoundsTimer_->setInterval(50);
    connect(normalBoundsTimer_, &QTimer::timeout, this,
            [this] { recheckNormalBounds(Recheck::Look); });

    timeFields_ = TimeFieldsFromLocale(SystemTimeLocale());

    normalPos_ = frameGeometry().topLeft();
    normalSize_ = frameGeometry().size();
    frmMain = this;
    SetClockWindow(this);
    FormCreate();
    Timer1->start();
}

TfrmMain::~TfrmMain()
{
    if (ClockWindow() == this)
        SetClockWindow(nullptr);
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate()
{
    LoadSettings();
    ApplySettings();
}

void TfrmMain::FormActivate()
{
    if (!FirstActivationDone)
        Panel1->SetCaption(TimeText());
    FirstActivationDone = true;
}

void TfrmMain::FormClose(QCloseEvent* event)
{
    // A failing save leaves the close abandoned and the clock running.
    event->ignore();
    if (Settings.SaveOnExit)
        SaveSettings();
    event->accept();
}

void TfrmMain::Timer1Timer()
{
    // Nobody sees a minimized or covered clock: nothing to draw until it is seen
    // again, when Revealed brings it up to date at once.
    if (visibility_->Unseen())
        return;
    Panel1->SetCaption(
        LocalTimeText(TimeSource::current().nowMSecs(), timeFields_, timeText_).toString());
}

void TfrmMain::Exit1Click()
{
    close();
}

void TfrmMain::BackgroundColor1Click()
{
    frmOptions->exec();
}

void TfrmMain::Font1Click()
{
    frmAbout->exec();
}

QString TfrmMain::TimeText() const
{
    return LocalTimeText(TimeSource::current().nowMSecs(), timeFields_, timeText_).toString();
}

bool TfrmMain::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        FormActivate();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // What the window system reports; the window's own asks come back at once,
        // not as spontaneous events.
        if (event->spontaneous())
            recheckNormalBounds(Recheck::Changed);
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
        // The window manager gives the frame its size only after the window is
        // shown, and another size with each state.
        recheckNormalBounds(Recheck::NewState);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        timeFields_ = TimeFieldsFromLocale(SystemTimeLocale());
    QWidget::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? Panel1->mapToGlobal(Panel1->rect().center())
                          : event->globalPos();
    PopupMenu1->popup(at);
}

void TfrmMain::setVisible(bool visible)
{
    // Before the window is first made, so it is placed once and where it will stay.
    if (visible && !shown_) {
        shown_ = true;
        moveOntoScreen();
    }
    QWidget::setVisible(visible);
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the menu as the Menu key does (the platform sends that one).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint centre = Panel1->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, Panel1->mapTo(this, centre),
                               Panel1->mapToGlobal(centre));
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

// A clock wholly off every screen (a monitor gone since the last save, or a
// hand-edited file) could be neither seen nor moved: it opens on the primary
// screen instead. The stored place is only replaced by the next save.
void TfrmMain::moveOntoScreen()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens.append(s->geometry());
    const QPoint at = OnScreenPlace(normalPos_, normalSize_, screens, primary->availableGeometry());
    if (at == normalPos_)
        return;
    normalPos_ = at;
    move(at);
}

// Keeping to the stored bounds once the window is shown or restored. The frame's
// size is known only once the window manager has framed the window, and after a
// restore it changes with the state, not always with an event to tell of it:
// look again shortly, for as long as a busy desktop may take. It ends as soon as
// the frame has matched the bounds once, or when a move or resize comes that the
// window did not ask for: the user's own, which asking again would undo.
void TfrmMain::recheckNormalBounds(Recheck why)
{
    // A maximized or minimized window takes its stored bounds when it is restored.
    if (!normalBoundsPending_ || !isVisible() || (windowState() & NotNormal))
        return;
    if (!normalBoundsChecked_.isValid())
        normalBoundsChecked_.start();
    if (framedAtNormalBounds() || normalBoundsChecked_.elapsed() > NormalBoundsPatienceMs) {
        endNormalBounds();
        return;
    }
    normalBoundsTimer_->start();
    const bool newFrame = !askedMargins_ || frameMargins() != *askedMargins_;
    switch (why) {
    case Recheck::NewState:
        // The window manager's own placement of the shown or restored window may
        // still come, and override the window's ask once.
        overridesLeft_ = 1;
        applyNormalBounds();
        break;
    case Recheck::Look:
        if (newFrame)
            applyNormalBounds();
        break;
    case Recheck::Changed:
        if (newFrame) {
            applyNormalBounds();
        } else if (overridesLeft_ > 0 && sinceAsked_.elapsed() < AnswerMs) {
            --overridesLeft_;
            applyNormalBounds();
        } else {
            endNormalBounds();
        }
        break;
    }
}

void TfrmMain::applyNormalBounds()
{
    const QMargins m = frameMargins();
    askedMargins_ = m;
    sinceAsked_.start();
    // A stored size below the window's minimum (none at all, or negative) is drawn
    // at that minimum; an empty window would never be shown.
    // Nor is a size beyond all the screens together drawn: the window's image
    // alone would not fit in memory. Sizes are worked out wide, since a stored
    // size may be anywhere in 32 bits.
    const QSize least = minimumSize().expandedTo(QSize(1, 1));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize most = (screen ? screen->virtualGeometry().size() : QSize(4096, 4096))
                           .boundedTo(maximumSize())
                           .expandedTo(least);
    const auto fit = [](qint64 size, int lowest, int highest) {
        return int(std::clamp<qint64>(size, lowest, highest));
    };
    const QSize inner(
        fit(qint64(normalSize_.width()) - m.left() - m.right(), least.width(), most.width()),
        fit(qint64(normalSize_.height()) - m.top() - m.bottom(), least.height(), most.height()));
    if (!isVisible()) {
        move(normalPos_);
        resize(inner);
        return;
    }
    // One request for place and size, so that the window manager answers both at
    // once and no half-done answer looks like the user's move.
    const auto place = [&](int outer, int margin) {
        return fit(qint64(outer) + margin, std::numeric_limits<int>::min(),
                   std::numeric_limits<int>::max());
    };
    setGeometry(
        QRect(QPoint(place(normalPos_.x(), m.left()), place(normalPos_.y(), m.top())), inner));
}

QMargins TfrmMain::frameMargins() const
{
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

bool TfrmMain::framedAtNormalBounds() const
{
    return !frameMargins().isNull() && frameGeometry().topLeft() == normalPos_ &&
           frameGeometry().size() == normalSize_;
}

void TfrmMain::endNormalBounds()
{
    normalBoundsPending_ = false;
    askedMargins_.reset();
    normalBoundsTimer_->stop();
}

int TfrmMain::Top() const
{
    return frameGeometry().top();
}

int TfrmMain::Left() const
{
    return frameGeometry().left();
}

int TfrmMain::Height() const
{
    return frameGeometry().height();
}

int TfrmMain::Width() const
{
    return frameGeometry().width();
}

void TfrmMain::keepNormalBounds()
{
    normalBoundsPending_ = true;
    normalBoundsChecked_.invalidate();
    if (isVisible())
        recheckNormalBounds(Recheck::NewState);
    else if (!(windowState() & NotNormal))
        applyNormalBounds();
}

void TfrmMain::SetTop(int top)
{
    normalPos_.setY(top);
    keepNormalBounds();
}

void TfrmMain::SetLeft(int left)
{
    normalPos_.setX(left);
    keepNormalBounds();
}

void TfrmMain::SetHeight(int height)
{
    normalSize_.setHeight(height);
    keepNormalBounds();
}

void TfrmMain::SetWidth(int width)
{
    normalSize_.setWidth(width);
    keepNormalBounds();
}

TWindowState TfrmMain::WindowState() const
{
    if (isMinimized())
        return TWindowState::Minimized;
    if (isMaximized())
        return TWindowState::Maximized;
    return TWindowState::Normal;
}

void TfrmMain::Maximize()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

TColor TfrmMain::PanelColor() const
{
    return Panel1->Color();
}

void TfrmMain::SetPanelColor(TColor color)
{
    Panel1->SetColor(color);
}

QString TfrmMain::PanelFontName() const
{
    return fontName_;
}

void TfrmMain::SetPanelFontName(const QString& name)
{
    fontName_ = name;
    applyPanelFont();
}

int TfrmMain::PanelFontSize() const
{
    return fontSize_;
}

void TfrmMain::SetPanelFontSize(int size)
{
    fontSize_ = size;
    applyPanelFont();
}

void TfrmMain::applyPanelFont()
{
    // The face and the size alone: every other property is the plain one, so no
    // weight, slant or decoration comes in from the desktop's application font.
    QFont font(QStringList{fontName_});
    font.setPointSize(qBound(MinDrawnFontSize, fontSize_, MaxDrawnFontSize));
    font.setResolveMask(QFont::AllPropertiesResolved);
    Panel1->setFont(font);
}

TColor TfrmMain::PanelFontColor() const
{
    return Panel1->FontColor();
}

void TfrmMain::SetPanelFontColor(TColor color)
{
    Panel1->SetFontColor(color);
}
