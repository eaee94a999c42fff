// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

#include <csignal>

class QSocketNotifier;

// Hears of the end of the desktop session: the session manager's Die (XSMP), or
// SIGTERM, SIGHUP or SIGINT, with which a session that has no session manager
// ends its programs. Both arrive through the event loop: a signal's handler does
// nothing but write to a pipe that the loop reads. OnEnd is called once, at the
// first end heard of. A SIGHUP or SIGINT that the program was started ignoring
// (nohup, a shell's background job) stays ignored; SIGTERM is always heard.
//
// The clock talks to the session manager itself rather than through Qt, whose
// answer to Die is to close every window the ordinary way, as a user's close.
// The session manager restarts the clock at the next login if it was running, by
// its program's path alone.
class TSessionEnd : public QObject
{
    Q_OBJECT
public:
    // Keeps the session manager's address from Qt; call before the application
    // object exists.
    static void KeepSessionManagerFromQt();

    explicit TSessionEnd(QObject* parent = nullptr);
    ~TSessionEnd() override;

    // Whether a session manager took the clock as its client.
    bool HasSessionManager() const { return connection_ != nullptr; }

    std::function<void()> OnEnd;

private:
    void connectToSessionManager();
    void readSessionManager();
    void closeSessionManager();
    void readSignals();
    void end();

    void* connection_ = nullptr; // SmcConn
    QSocketNotifier* managerNotifier_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    bool ended_ = false;
    // Per ending signal (SIGTERM, SIGHUP, SIGINT): whether its handler is ours,
    // and what it was before.
    static constexpr int SignalCount = 3;
    struct sigaction inherited_[SignalCount] = {};
    bool taken_[SignalCount] = {};

    friend struct SessionCallbacks;
};
