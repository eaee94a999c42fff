// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

class QWindow;

// Two things a window manager does to a top-level window on the user's word
// from its own window menu: keep it above the others, and show it on every
// desktop. Only X11 tells them; elsewhere (Wayland, offscreen) the answer is
// nothing and asking does nothing.
namespace WindowManagerStates {

// Whether the window manager keeps the window above the others now, whatever the
// window's state (minimized too).
std::optional<bool> Above(QWindow* window);
// Whether it shows the window on every desktop: the sticky state, or the desktop
// number that means all of them (as openbox, which has no sticky state, does it).
std::optional<bool> OnEveryDesktop(QWindow* window);

// Whether the window manager has the window maximized or full screen now, as
// the server holds it: Qt's picture of the state can be behind it.
std::optional<bool> SizedByWindowManager(QWindow* window);

// Asks for the state before the window is first mapped: the window manager reads
// both when it takes the window on. States already asked for stay asked for.
void AskAbove(QWindow* window);
void AskOnEveryDesktop(QWindow* window);

} // namespace WindowManagerStates
