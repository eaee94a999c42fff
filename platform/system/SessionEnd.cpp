// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SessionEnd.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QtGlobal>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace {

QByteArray keptAddress;
bool addressKept = false;

// Written by the signal handler, read by the event loop.
int signalPipe[2] = {-1, -1};
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A hangup or an interrupt that the clock was started ignoring (nohup, a shell's
// background job) is the user's word that it should not end the clock. SIGTERM
// is how a session ends its programs: it is always heard.
bool keepsInheritedIgnore(int number)
{
    return number != SIGTERM;
}

extern "C" void noteSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    if (::write(signalPipe[1], &byte, 1) < 0) {
        // A full pipe already holds an end to be read.
    }
    errno = saved;
}

// libICE's own handler for a broken connection ends the program: a session
// manager that goes away is no reason for the clock to.
extern "C" void ignoreIceIoError(IceConn)
{}

QByteArray userName()
{
    if (const passwd* pw = ::getpwuid(::getuid()))
        return QByteArray(pw->pw_name);
    return qgetenv("USER");
}

// What every client of a session manager tells it: how to start the clock again
// (its program alone: it takes no command line) and that it is to be started at
// the next login if it runs at the end of this session.
void describeClient(SmcConn connection)
{
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray user = userName();
    char restartStyle = SmRestartIfRunning;
    SmPropValue programValue{int(program.size()), program.data()};
    SmPropValue userValue{int(user.size()), user.data()};
    SmPropValue styleValue{1, &restartStyle};
    char programName[] = SmProgram, restartName[] = SmRestartCommand, cloneName[] = SmCloneCommand,
         userName[] = SmUserID, styleName[] = SmRestartStyleHint;
    char array8[] = SmARRAY8, list[] = SmLISTofARRAY8, card8[] = SmCARD8;
    SmProp programProp{programName, array8, 1, &programValue};
    SmProp restartProp{restartName, list, 1, &programValue};
    SmProp cloneProp{cloneName, list, 1, &programValue};
    SmProp userProp{userName, array8, 1, &userValue};
    SmProp styleProp{styleName, card8, 1, &styleValue};
    SmProp* props[] = {&programProp, &restartProp, &cloneProp, &userProp, &styleProp};
    SmcSetProperties(connection, int(std::size(props)), props);
}

} // namespace

struct SessionCallbacks
{
    // The clock keeps nothing of its own in the session: each save is done at once.
    static void saveYourself(SmcConn connection, SmPointer, int, Bool, int, Bool)
    {
        SmcSaveYourselfDone(connection, True);
    }
    // Heard inside libICE's reading of the connection; acted on from the loop.
    static void die(SmcConn, SmPointer self)
    {
        auto* end = static_cast<TSessionEnd*>(self);
        QMetaObject::invokeMethod(
            end, [end] { end->end(); }, Qt::QueuedConnection);
    }
    static void saveComplete(SmcConn, SmPointer) {}
    static void shutdownCancelled(SmcConn, SmPointer) {}
};

void TSessionEnd::KeepSessionManagerFromQt()
{
    keptAddress = qgetenv("SESSION_MANAGER");
    addressKept = true;
    qunsetenv("SESSION_MANAGER");
}

TSessionEnd::TSessionEnd(QObject* parent) : QObject(parent)
{
    static_assert(std::size(EndingSignals) == SignalCount);
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qWarning("tolvo: no pipe for the signals that end the session: %s", std::strerror(errno));
    if (signalPipe[0] >= 0) {
        signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(signalNotifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
        struct sigaction action = {};
        action.sa_handler = noteSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
            const int number = EndingSignals[i];
            struct sigaction inherited = {};
            if (::sigaction(number, nullptr, &inherited) != 0)
                continue;
            if (inherited.sa_handler == SIG_IGN && keepsInheritedIgnore(number))
                continue;
            inherited_[i] = inherited;
            ::sigaction(number, &action, nullptr);
            taken_[i] = true;
        }
    }
    connectToSessionManager();
}

TSessionEnd::~TSessionEnd()
{
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i)
        if (taken_[i])
            ::sigaction(EndingSignals[i], &inherited_[i], nullptr);
    closeSessionManager();
}

void TSessionEnd::connectToSessionManager()
{
    QByteArray address = addressKept ? keptAddress : qgetenv("SESSION_MANAGER");
    if (address.isEmpty())
        return;
    IceSetIOErrorHandler(ignoreIceIoError);
    SmcCallbacks callbacks = {};
    callbacks.save_yourself.callback = SessionCallbacks::saveYourself;
    callbacks.save_yourself.client_data = this;
    callbacks.die.callback = SessionCallbacks::die;
    callbacks.die.client_data = this;
    callbacks.save_complete.callback = SessionCallbacks::saveComplete;
    callbacks.save_complete.client_data = this;
    callbacks.shutdown_cancelled.callback = SessionCallbacks::shutdownCancelled;
    callbacks.shutdown_cancelled.client_data = this;
    char error[256] = {};
    char* clientId = nullptr;
    SmcConn connection =
        SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &callbacks, nullptr, &clientId, int(sizeof error), error);
    std::free(clientId);
    if (!connection) {
        qWarning("tolvo: no session manager at SESSION_MANAGER: %s", error);
        return;
    }
    connection_ = connection;
    // libICE writes to its socket with write(): a session manager gone away would
    // otherwise end the clock with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    describeClient(connection);
    const int fd = IceConnectionNumber(SmcGetIceConnection(connection));
    managerNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(managerNotifier_, &QSocketNotifier::activated, this, [this] { readSessionManager(); });
}

void TSessionEnd::readSessionManager()
{
    if (!connection_)
        return;
    const IceProcessMessagesStatus status =
        IceProcessMessages(SmcGetIceConnection(SmcConn(connection_)), nullptr, nullptr);
    if (status == IceProcessMessagesIOError)
        closeSessionManager();
}

void TSessionEnd::closeSessionManager()
{
    if (managerNotifier_) {
        managerNotifier_->setEnabled(false);
        managerNotifier_->deleteLater();
        managerNotifier_ = nullptr;
    }
    if (connection_) {
        SmcCloseConnection(SmcConn(connection_), 0, nullptr);
        connection_ = nullptr;
    }
}

void TSessionEnd::readSignals()
{
    char bytes[16];
    bool any = false;
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        end();
}

void TSessionEnd::end()
{
    if (ended_)
        return;
    ended_ = true;
    if (OnEnd)
        OnEnd();
}
