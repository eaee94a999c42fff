// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Desktop.h"
#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Options.h"
#include "platform/widgets/Application.h"

#include <QIcon>

int main(int argc, char** argv)
{
    // X shared-memory images cost two extra wake-ups a second: each upload's
    // completion event wakes Qt's X thread and then this one.
    qputenv("QT_XCB_NO_MITSHM", "1");
    PreferX11WhenAvailable();
    ScaleScreensByWholeFactors();
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    app.setDesktopFileName(QStringLiteral(TOLVO_APP_ID));
    app.setWindowIcon(QIcon(QStringLiteral(":/tolvo/tolvo.png")));
    SubstituteDialogFonts();
    TfrmMain main;
    // The clock's own dialogs: the window manager minimizes and restores them with
    // the clock, and a taskbar shows them as part of it.
    TfrmOptions options(&main);
    TfrmAbout about(&main);
    main.show();
    return app.exec();
}
