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

#include <cstdio>
#include <malloc.h>

int main(int argc, char** argv)
{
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
    if (NoDisplayToOpen(qgetenv("QT_QPA_PLATFORM"), DisplaysOfEnvironment())) {
        std::fputs("tolvo: no X11 or Wayland display to open (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set)\n",
                   stderr);
        return 1;
    }
    // A closed dialog's pictures go back to the system: left to itself, glibc
    // raises this threshold once the first such block is freed, and keeps the
    // later ones in the heap for the rest of the day.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ScaleScreensByWholeFactors();
    TSessionEnd::KeepSessionManagerFromQt();
    TApplication app(qtArgc, qtArgv);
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
    return app.exec();
}
