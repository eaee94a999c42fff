// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Colors.h"

#include <QString>

#include <optional>

enum class TWindowState
{
    Normal,
    Minimized,
    Maximized,
    FullScreen // not maximized: saved as a minimized window is
};

// What the settings and the Options dialog do to the clock window: outer bounds
// (frame included, screen pixels), its state, what the window manager does with
// it, and the clock panel's look.
class TClockWindow
{
public:
    virtual ~TClockWindow() = default;

    // Nothing where the platform cannot tell: a Wayland compositor tells no
    // window its place, and a size only once it has resized the window.
    virtual std::optional<int> Top() const = 0;
    virtual std::optional<int> Left() const = 0;
    virtual std::optional<int> Height() const = 0;
    virtual std::optional<int> Width() const = 0;
    virtual void SetTop(int) = 0;
    virtual void SetLeft(int) = 0;
    virtual void SetHeight(int) = 0;
    virtual void SetWidth(int) = 0;

    virtual TWindowState WindowState() const = 0;
    virtual void Maximize() = 0;

    // Whether the window manager keeps the window above the others, and shows it
    // on every desktop, whatever the window's state; nothing where the platform
    // cannot tell. The two Keep... ask for it when the window first appears.
    virtual std::optional<bool> OnTop() const = 0;
    virtual std::optional<bool> OnAllDesktops() const = 0;
    virtual void KeepOnTop() = 0;
    virtual void KeepOnAllDesktops() = 0;

    virtual TColor PanelColor() const = 0;
    virtual void SetPanelColor(TColor) = 0;
    virtual QString PanelFontName() const = 0;
    virtual void SetPanelFontName(const QString&) = 0;
    virtual int PanelFontSize() const = 0;
    virtual void SetPanelFontSize(int) = 0;
    virtual TColor PanelFontColor() const = 0;
    virtual void SetPanelFontColor(TColor) = 0;
};

// The clock window the settings routines act on; the window registers itself.
TClockWindow* ClockWindow();
void SetClockWindow(TClockWindow* window);
