// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DisplayPlatform.h"
#include "app/Main.h"
#include "app/ScreenScaling.h"
#include "dialogs/About.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Options.h"
#include "platform/system/SessionEnd.h"
#include "platform/widgets/Application.h"

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Standard error may be a pipe its reader has left (a session's log gone at
    // logout): a line written there must not end the clock before its exit status.
    std::signal(SIGPIPE, SIG_IGN);
    // A standard stream the clock was started without (2>&-) would take the
    // number of the next file opened, the X connection among them, and a warning
    // written there would break that connection. /dev/null stands in for it.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            ::open("/dev/null", O_RDWR); // the lowest free number: this one
    // The clock takes no command line, and Qt is given none: its own options
    // (-geometry, -style, -qwindowtitle...) would change the clock behind the
    // settings' back.
    if (argc > 1)
        std::fputs("tolvo: takes no command line; the arguments given are ignored\n", stderr);
    char fallbackName[] = "tolvo";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;

    // X shared-memory images cost two extra wake-ups a second: each upload's
    // completion event wakes Qt's X thread and then this one.
    qputenv("QT_XCB_NO_MITSHM", "1");
    PreferX11WhenAvailable();
    const QByteArray noDisplay =
        NoDisplayMessage(qgetenv("QT_QPA_PLATFORM"), DisplaysOfEnvironment(), DisplayOpens);
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.constData());
        return 1;
    }
    // A closed dialog's pictures go back to the system: left to itself, glibc
    // raises this threshold once the first such block is freed, and keeps the
    // later ones in the heap for the rest of the day.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ScaleScreensByWholeFactors();
    TSessionEnd::KeepSessionManagerFromQt();
    TApplication app(qtArgc, qtArgv);
    ReleaseDisplayProbe();
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    app.setDesktopFileName(QStringLiteral(TOLVO_APP_ID));
    app.SetWindowIconPng(QStringLiteral(":/tolvo/tolvo.png"));
    SubstituteDialogFonts();
    TfrmMain main;
    // The clock's own dialogs: the window manager minimizes and restores them with
    // the clock, and a taskbar shows them as part of it.
    TfrmOptions options(&main);
    TfrmAbout about(&main);
    // The end of the session saves, shows nothing and ends the program; only a
    // close by the user keeps the clock open on a refused save.
    TSessionEnd sessionEnd;
    sessionEnd.OnEnd = [&main] { QCoreApplication::exit(main.EndSession()); };
    main.show();
    const int status = app.exec();
    // Qt's Wayland connection can hang tearing itself down (its event thread left
    // waiting in a read), and a logout would wait on the clock. Everything the
    // clock keeps is written by now, so a Wayland clock leaves without the teardown.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
