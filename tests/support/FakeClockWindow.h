// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "settings/ClockWindow.h"

#include <QStringList>
#include <functional>
#include <optional>

// A clock window without a screen, for the settings routines: it keeps what it is
// given, records the order it was given in, and reports the bounds, state and
// window-manager states it is told to; a platform that cannot tell the place, or
// the size, reports none.
class FakeClockWindow : public TClockWindow
{
public:
    FakeClockWindow();
    ~FakeClockWindow() override;

    int top = 0, left = 0, height = 0, width = 0;
    bool tellsPlace = true, tellsSize = true;
    TWindowState state = TWindowState::Normal;
    // What the window manager is said to do; nothing: the platform cannot tell.
    std::optional<bool> onTop, onAllDesktops;
    TColor panelColor = 0, fontColor = 0;
    QString fontName;
    int fontSize = 0;
    QStringList calls;
    std::function<void()> onReadTop; // runs whenever the top edge is read

    std::optional<int> Top() const override
    {
        if (onReadTop)
            onReadTop();
        return told(tellsPlace, top);
    }
    std::optional<int> Left() const override { return told(tellsPlace, left); }
    std::optional<int> Height() const override { return told(tellsSize, height); }
    std::optional<int> Width() const override { return told(tellsSize, width); }
    void SetTop(int v) override { top = v, calls << "top"; }
    void SetLeft(int v) override { left = v, calls << "left"; }
    void SetHeight(int v) override { height = v, calls << "height"; }
    void SetWidth(int v) override { width = v, calls << "width"; }
    TWindowState WindowState() const override { return state; }
    void Maximize() override { state = TWindowState::Maximized, calls << "maximize"; }
    std::optional<bool> OnTop() const override { return onTop; }
    std::optional<bool> OnAllDesktops() const override { return onAllDesktops; }
    void KeepOnTop() override { onTop = true, calls << "ontop"; }
    void KeepOnAllDesktops() override { onAllDesktops = true, calls << "alldesktops"; }
    TColor PanelColor() const override { return panelColor; }
    void SetPanelColor(TColor c) override { panelColor = c, calls << "color"; }
    QString PanelFontName() const override { return fontName; }
    void SetPanelFontName(const QString& n) override { fontName = n, calls << "font"; }
    int PanelFontSize() const override { return fontSize; }
    void SetPanelFontSize(int s) override { fontSize = s, calls << "size"; }
    TColor PanelFontColor() const override { return fontColor; }
    void SetPanelFontColor(TColor c) override { fontColor = c, calls << "fontcolor"; }

private:
    static std::optional<int> told(bool tells, int v)
    {
        return tells ? std::optional(v) : std::nullopt;
    }
};
