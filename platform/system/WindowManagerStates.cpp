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

void AskAbove(QWindow* window)
{
    const uint32_t id = X11Window::NativeId(window);
    std::optional<QList<uint32_t>> atoms = states(id);
    const uint32_t above = X11Window::Atom("_NET_WM_STATE_ABOVE");
    if (!atoms || atoms->contains(above))
        return;
    atoms->append(above);
    X11Window::Write32(id, X11Window::Atom("_NET_WM_STATE"), X11Window::AtomType, *atoms);
}

void AskOnEveryDesktop(QWindow* window)
{
    // The desktop number, not the sticky state: every window manager that has
    // desktops reads it, and some take the sticky state for more than that.
    X11Window::Write32(X11Window::NativeId(window), X11Window::Atom("_NET_WM_DESKTOP"),
                       X11Window::CardinalType, {EveryDesktop});
}

} // namespace WindowManagerStates
