#pragma once

#include "settings/ClockWindow.h"

// A clock window without a screen, for the settings routines: it keeps what it is
// given and reports the bounds and state it is told to.
class FakeClockWindow : public TClockWindow
{
public:
    FakeClockWindow();
    ~FakeClockWindow() override;

    int top = 0, left = 0, height = 0, width = 0;
    TWindowState state = TWindowState::Normal;
    TColor panelColor = 0, fontColor = 0;
    QString fontName;
    int fontSize = 0;

    int Top() const override { return top; }
    int Left() const override { return left; }
    int Height() const override { return height; }
    int Width() const override { return width; }
    void SetTop(int v) override { top = v; }
    void SetLeft(int v) override { left = v; }
    void SetHeight(int v) override { height = v; }
    void SetWidth(int v) override { width = v; }
    TWindowState WindowState() const override { return state; }
    void Maximize() override { state = TWindowState::Maximized; }
    TColor PanelColor() const override { return panelColor; }
    void SetPanelColor(TColor c) override { panelColor = c; }
    QString PanelFontName() const override { return fontName; }
    void SetPanelFontName(const QString& n) override { fontName = n; }
    int PanelFontSize() const override { return fontSize; }
    void SetPanelFontSize(int s) override { fontSize = s; }
    TColor PanelFontColor() const override { return fontColor; }
    void SetPanelFontColor(TColor c) override { fontColor = c; }
};
