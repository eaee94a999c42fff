// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/TimeText.h"
#include "settings/ClockWindow.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QWidget>

#include <optional>

class QAction;
class QMenu;
class QTimer;
class TPanel;
class TSecondTimer;
class TWindowVisibility;

// The clock window: one panel with the time, a context menu, a second timer.
class TfrmMain : public QWidget, public TClockWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setVisible(bool visible) override;

    TPanel* Panel1;
    QMenu* PopupMenu1;
    QAction* BackgroundColor1;
    QAction* Font1;
    QAction* N1;
    QAction* Exit1;
    TSecondTimer* Timer1;

    void FormCreate();
    void FormActivate();
    void FormClose(QCloseEvent* event);
    void Timer1Timer();
    void Exit1Click();
    void BackgroundColor1Click();
    void Font1Click();

    // The time of the current moment as the locale writes it.
    QString TimeText() const;

    // TClockWindow
    int Top() const override;
    int Left() const override;
    int Height() const override;
    int Width() const override;
    void SetTop(int top) override;
    void SetLeft(int left) override;
    void SetHeight(int height) override;
    void SetWidth(int width) override;
    TWindowState WindowState() const override;
    void Maximize() override;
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
    void keepNormalBounds();
    enum class Recheck
    {
        NewState, // shown, or its state changed
        Changed,  // moved or resized by the window system
        Look      // the re-check timer
    };
    void recheckNormalBounds(Recheck why);
    void applyNormalBounds();
    void endNormalBounds();
    QMargins frameMargins() const;
    bool framedAtNormalBounds() const;
    void moveOntoScreen();
    void applyPanelFont();

    TimeFields timeFields_;
    // Where the time text is written each second.
    mutable TimeTextBuffer timeText_;
    QString fontName_;
    int fontSize_ = 0;
    // The outer bounds the window was given, frame included, kept until the
    // window manager has framed the window in its normal state.
    QPoint normalPos_;
    QSize normalSize_;
    bool normalBoundsPending_ = false;
    // Since when the framed window has been checked against those bounds.
    QElapsedTimer normalBoundsChecked_;
    QTimer* normalBoundsTimer_ = nullptr;
    // The frame the window had when it last asked for those bounds.
    std::optional<QMargins> askedMargins_;
    QElapsedTimer sinceAsked_;
    int overridesLeft_ = 0;
    bool shown_ = false;
    TWindowVisibility* visibility_ = nullptr;
};

extern TfrmMain* frmMain;
extern bool FirstActivationDone;
