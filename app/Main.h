// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/system/SecondTimer.h"
#include "platform/values/TimeText.h"
#include "settings/ClockWindow.h"

#include <QWidget>

class QAction;
class QMenu;
class QTimer;
class TPanel;
class TNormalBounds;
class TWindowVisibility;

// The clock window: one panel with the time, a context menu, a second timer.
class TfrmMain : public QWidget, public TClockWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setVisible(bool visible) override;

    TPanel* Panel1;            // the coloured panel that fills the window and shows the time
    QMenu* PopupMenu1;         // the right-click menu
    QAction* BackgroundColor1; // the menu's "Options...": opens the Options dialog
    QAction* Font1;            // the menu's "About...": opens the About dialog
    QAction* N1;               // the menu's separator line
    QAction* Exit1;            // the menu's "Exit": closes the window
    TSecondTimer* Timer1;      // wakes at each second of the system clock

    void FormCreate();                  // the window made: settings loaded and applied
    void FormActivate();                // the window activated: the first time, the time shown
    void FormClose(QCloseEvent* event); // the window closing: settings saved if asked
    void Timer1Timer();                 // each second: the panel shows the new time
    void Exit1Click();                  // "Exit": closes the window like any other close
    void BackgroundColor1Click();       // "Options...": shows the Options dialog modally
    void Font1Click();                  // "About...": shows the About dialog modally

    // The desktop session ending (the session manager's Die, or SIGTERM, SIGHUP or
    // SIGINT): the settings saved if asked, waiting no longer than for the file's
    // lock, and nothing shown; a refused save goes to standard error, the
    // session's log. The exit status: 1 when the save was refused, else 0.
    int EndSession();

    // The time of the current moment as the locale writes it.
    QString TimeText() const;

    // TClockWindow
    std::optional<int> Top() const override;
    std::optional<int> Left() const override;
    std::optional<int> Height() const override;
    std::optional<int> Width() const override;
    void SetTop(int top) override;
    void SetLeft(int left) override;
    void SetHeight(int height) override;
    void SetWidth(int width) override;
    TWindowState WindowState() const override;
    void Maximize() override;
    std::optional<bool> OnTop() const override;
    std::optional<bool> OnAllDesktops() const override;
    void KeepOnTop() override;
    void KeepOnAllDesktops() override;
    TColor PanelColor() const override;
    void SetPanelColor(TColor color) override;
    QString PanelFontName() const override;
    void SetPanelFontName(const QString& name) override;
    int PanelFontSize() const override;
    void SetPanelFontSize(int size) override;
    TColor PanelFontColor() const override;
    void SetPanelFontColor(TColor color) override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Hears Timer1 for the form: a member rather than a base, so the call needs
    // no adjusting thunk of its own (a code page of its own each second).
    class Timer1Listener final : public TSecondTimer::Listener
    {
    public:
        explicit Timer1Listener(TfrmMain& form) : form_(form) {}
        void OnTimer(TSecondTimer& timer) override;

    private:
        TfrmMain& form_;
    };
    Timer1Listener timer1Listener_{*this};
    void openMenu(QContextMenuEvent* event);
    void moveOntoScreen();
    void askWindowManager();
    void fillBeforePainted();
    void applyPanelFont();
    // Seen again after nobody could see the window: the timer runs again.
    void revealed();
    // The time of the current moment as the locale writes it, in timeText_.
    QStringView timeTextNow() const;

    TTimeFields timeFields_;
    // Where the time text is written each second.
    mutable TimeTextBuffer timeText_;
    QString fontName_;
    int fontSize_ = 0;
    // The outer bounds the window was given, frame included, kept to while the
    // window manager frames it.
    TNormalBounds* bounds_ = nullptr;
    bool shown_ = false;
    // The inner size the window first showed at: under Wayland the size is told
    // only once it is another.
    QSize sizeShown_;
    bool sizeTold() const;
    // What the window manager is asked for when the window first appears.
    bool keepOnTop_ = false, keepOnAllDesktops_ = false;
    TWindowVisibility* visibility_ = nullptr;
};

extern TfrmMain* frmMain;
extern bool FirstActivationDone;
