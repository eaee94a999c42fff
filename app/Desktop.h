#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>

class TPanel;

// The display platform to ask Qt for. An explicit choice stands. Otherwise X11
// comes first whenever there is an X display (XWayland included), because only
// there can the window open at its stored place; Wayland is the fallback.
QByteArray PreferredPlatform(const QByteArray& requested, const QByteArray& display);

// Puts PreferredPlatform into effect; call before the application object exists.
void PreferX11WhenAvailable();

// Where a window with outer bounds frame opens: where it is when any part of it
// lies on one of the screens, else centred on the primary screen's free area
// (its top-left corner kept on that area), keeping its size.
QPoint OnScreenPlace(const QRect& frame, const QList<QRect>& screens, const QRect& primaryArea);

// Gives the clock panel its accessible name and lets assistive technology read
// the time when it asks, without announcing every change of the second; the
// clock window itself shows as a frame.
void MakeClockPanelAccessible(TPanel* panel);
