// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowManagerStates.h"

#include "platform/system/X11Window.h"

namespace {

constexpr uint32_t EveryDesktop = 0xFFFFFFFF;

std::optional<QList<uint32_t>> states(uint32_t id)
{
    if (!id)
        return std::nullopt;
    // A window without the property has no states.
    return X11Window::Read32(id, X11Window::Atom("_NET_WM_STATE"), X11Window::AtomType)
        .value_or(QList<uint32_t>{});
}

std::optional<bool> hasState(QWindow* window, const char* state)
{
    const std::optional<QList<uint32_t>> atoms = states(X11Window::NativeId(window));
    if (!atoms)
        return std::nullopt;
    return atoms->contains(X11Window::Atom(state));
}

// Adds a state to those asked for on an unmapped window.
void addState(uint32_t id, const char* state)
{
    std::optional<QList<uint32_t>> atoms = states(id);
    const uint32_t atom = X11Window::Atom(state);
    if (!atoms || atoms->contains(atom))
        return;
    atoms->append(atom);
    X11Window::Write32(id, X11Window::Atom("_NET_WM_STATE"), X11Window::AtomType, *atoms);
}

} // namespace

namespace WindowManagerStates {

std::optional<bool> Above(QWindow* window)
{
    return hasState(window, "_NET_WM_STATE_ABOVE");
}

std::optional<bool> OnEveryDesktop(QWindow* window)
{
    const uint32_t id = X11Window::NativeId(window);
    if (!id)
        return std::nullopt;
    const auto desktop =
        X11Window::Read32(id, X11Window::Atom("_NET_WM_DESKTOP"), X11Window::CardinalType);
    if (desktop && !desktop->isEmpty() && desktop->first() == EveryDesktop)
        return true;
    return hasState(window, "_NET_WM_STATE_STICKY");
}

std::optional<bool> SizedByWindowManager(QWindow* window)
{
    const std::optional<QList<uint32_t>> atoms = states(X11Window::NativeId(window));
    if (!atoms)
        return std::nullopt;
    const auto has = [&](const char* state) { return atoms->contains(X11Window::Atom(state)); };
    return has("_NET_WM_STATE_FULLSCREEN") ||
           (has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

void AskAbove(QWindow* window)
{
    addState(X11Window::NativeId(window), "_NET_WM_STATE_ABOVE");
}

void AskOnEveryDesktop(QWindow* window)
{
    // Both ways of saying it: the desktop number, which every window manager
    // with desktops reads (openbox has no sticky state), and the sticky state,
    // without which xfwm4 takes that number for its last desktop.
    const uint32_t id = X11Window::NativeId(window);
    X11Window::Write32(id, X11Window::Atom("_NET_WM_DESKTOP"), X11Window::CardinalType,
                       {EveryDesktop});
    addState(id, "_NET_WM_STATE_STICKY");
}

} // namespace WindowManagerStates
