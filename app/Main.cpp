// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/values/EachSecond.h"

#include "app/NormalBounds.h"
#include "app/OnScreenPlace.h"
#include "app/PanelAccessibility.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/system/FileReplace.h"
#include "platform/system/LocalZone.h"
#include "platform/system/SecondTimer.h"
#include "platform/system/TimeSource.h"
#include "platform/system/WindowManagerStates.h"
#include "platform/system/WindowVisibility.h"
#include "platform/system/X11Window.h"
#include "platform/values/Colors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstdlib>

TfrmMain* frmMain = nullptr;
bool FirstActivationDone = false;

namespace {

// Sizes outside this range cannot be drawn; they are drawn at the nearest one inside.
constexpr int MinDrawnFontSize = 1;
constexpr int MaxDrawnFontSize = 1000;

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
    connect(BackgroundColor1, &QAction::triggered, this,
            GuardedSlot([this] { BackgroundColor1Click(); }));
    connect(Font1, &QAction::triggered, this, GuardedSlot([this] { Font1Click(); }));
    connect(Exit1, &QAction::triggered, this, GuardedSlot([this] { Exit1Click(); }));

    Timer1 = new TSecondTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetListener(&timer1Listener_);
    visibility_ = new TWindowVisibility(this);
    connect(visibility_, &TWindowVisibility::Revealed, this, GuardedSlot([this] { revealed(); }));
    bounds_ = new TNormalBounds(this);

    timeFields_ = TimeFieldsFromLocale(SystemTimeLocale());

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
    if (Settings.SaveOnExit)
        SaveSettings();
    event->accept();
}

namespace {

// The session's log line for a save refused at its end.
void reportAtSessionEnd(const QString& message)
{
    std::fprintf(stderr, "tolvo: %s\n", qPrintable(AddFullStop(message)));
    std::fflush(stderr);
}

} // namespace

int TfrmMain::EndSession()
{
    if (!Settings.SaveOnExit)
        return 0;
    // The whole save, the lock's wait and the disk's, is bounded: the session
    // manager, and the user's logout, would wait on it.
    try {
        SaveSettings(FileIO::LockWait);
        return 0;
    } catch (const EError& e) {
        reportAtSessionEnd(e.Message());
    } catch (const std::exception& e) {
        reportAtSessionEnd(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}

TOLVO_EACH_SECOND void TfrmMain::Timer1Timer()
{
    // Nobody sees a minimized or covered clock: the timer sleeps, so the clock
    // wakes not at all until it is seen again, when Revealed starts it.
    if (visibility_->Unseen()) {
        Timer1->stop();
        return;
    }
    Panel1->SetCaption(timeTextNow());
}

TOLVO_EACH_SECOND void TfrmMain::Timer1Listener::OnTimer(TSecondTimer&)
{
    form_.Timer1Timer();
}

void TfrmMain::revealed()
{
    // The current second at once, then each one after it.
    if (!Timer1->isActive())
        Timer1->start();
    Timer1Timer();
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
    return timeTextNow().toString();
}

TOLVO_EACH_SECOND QStringView TfrmMain::timeTextNow() const
{
    return LocalTimeText(TTimeSource::Current().NowMSecs(), timeFields_, timeText_);
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Guarded([this] { FormActivate(); });
    return QWidget::event(event);
}

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        Guarded([this] { timeFields_ = TimeFieldsFromLocale(SystemTimeLocale()); });
    QWidget::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A failing save leaves the close abandoned and the clock running.
    event->ignore();
    Guarded([&] { FormClose(event); });
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    Guarded([&] { openMenu(event); });
}

void TfrmMain::openMenu(QContextMenuEvent* event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? Panel1->mapToGlobal(Panel1->rect().center())
                          : event->globalPos();
    PopupMenu1->popup(at);
}

void TfrmMain::setVisible(bool visible)
{
    // Before the window is first made, so it is placed once and where it will stay.
    const bool first = visible && !shown_;
    if (first) {
        shown_ = true;
        Guarded([this] {
            moveOntoScreen();
            askWindowManager();
            fillBeforePainted();
        });
    }
    QWidget::setVisible(visible);
    if (first)
        sizeShown_ = size();
}

// On the native window before it is first mapped: the window manager takes the
// states with the window, so it never appears without them, and Qt adds its own
// to those asked for when it maps the window.
void TfrmMain::askWindowManager()
{
    if (!keepOnTop_ && !keepOnAllDesktops_)
        return;
    create();
    if (keepOnTop_)
        WindowManagerStates::AskAbove(windowHandle());
    if (keepOnAllDesktops_)
        WindowManagerStates::AskOnEveryDesktop(windowHandle());
}

// The X server shows a window the moment it is mapped, before the first paint:
// in the panel's colour, not black. So does an area a resize uncovers.
void TfrmMain::fillBeforePainted()
{
    if (!X11Window::Connection())
        return;
    create();
    X11Window::SetBackground(X11Window::NativeId(windowHandle()),
                             ToQColor(Panel1->Color()).rgb() & 0xFFFFFF);
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the menu as the Menu key does (the platform sends that one).
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint centre = Panel1->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, Panel1->mapTo(this, centre),
                               Panel1->mapToGlobal(centre));
        Guarded([&] { openMenu(&menu); });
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
    const QPoint at =
        OnScreenPlace(bounds_->Place(), bounds_->Size(), screens, primary->availableGeometry());
    if (at != bounds_->Place())
        bounds_->MoveBeforeShown(at);
}

namespace {

// A Wayland compositor places windows itself and tells no client where: Qt's
// frameGeometry() there is its own decorations' margins around 0,0, not a place.
bool placeUntold()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

std::optional<int> TfrmMain::Top() const
{
    return placeUntold() ? std::nullopt : std::optional(frameGeometry().top());
}

std::optional<int> TfrmMain::Left() const
{
    return placeUntold() ? std::nullopt : std::optional(frameGeometry().left());
}

// Under Wayland the outer size is the window with the title bar and borders Qt
// draws there (frameGeometry()), which stand where an X11 window manager's frame
// stands: the size an X11 start then opens at. Until the window is resized (the
// user's drag, or the stored bounds kept to once the frame is known) the stored
// size is kept as it was: a start there gives the inner size the stored outer
// one, and the frame comes around it.
bool TfrmMain::sizeTold() const
{
    return !placeUntold() || (shown_ && size() != sizeShown_);
}

std::optional<int> TfrmMain::Height() const
{
    return sizeTold() ? std::optional(frameGeometry().height()) : std::nullopt;
}

std::optional<int> TfrmMain::Width() const
{
    return sizeTold() ? std::optional(frameGeometry().width()) : std::nullopt;
}

void TfrmMain::SetTop(int top)
{
    bounds_->SetPlace({bounds_->Place().x(), top});
}

void TfrmMain::SetLeft(int left)
{
    bounds_->SetPlace({left, bounds_->Place().y()});
}

void TfrmMain::SetHeight(int height)
{
    bounds_->SetSize({bounds_->Size().width(), height});
}

void TfrmMain::SetWidth(int width)
{
    bounds_->SetSize({width, bounds_->Size().height()});
}

TWindowState TfrmMain::WindowState() const
{
    if (isMinimized())
        return TWindowState::Minimized;
    if (isMaximized())
        return TWindowState::Maximized;
    // Maximized under full screen counts as maximized.
    if (isFullScreen())
        return TWindowState::FullScreen;
    return TWindowState::Normal;
}

void TfrmMain::Maximize()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

// A window not made yet has no window manager's states to tell.
std::optional<bool> TfrmMain::OnTop() const
{
    return windowHandle() ? WindowManagerStates::Above(windowHandle()) : std::nullopt;
}

std::optional<bool> TfrmMain::OnAllDesktops() const
{
    return windowHandle() ? WindowManagerStates::OnEveryDesktop(windowHandle()) : std::nullopt;
}

void TfrmMain::KeepOnTop()
{
    keepOnTop_ = true;
}

void TfrmMain::KeepOnAllDesktops()
{
    keepOnAllDesktops_ = true;
}

TColor TfrmMain::PanelColor() const
{
    return Panel1->Color();
}

void TfrmMain::SetPanelColor(TColor color)
{
    Panel1->SetColor(color);
    if (testAttribute(Qt::WA_WState_Created))
        fillBeforePainted();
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
