#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/DialogForm.h"
#include "dialogs/Options.h"
#include "platform/Application.h"

#include <QIcon>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Tolvo Clock"));
    app.setWindowIcon(QIcon(QStringLiteral(":/tolvo/tolvo.png")));
    SubstituteDialogFonts();
    TfrmMain main;
    TfrmOptions options;
    TfrmAbout about;
    main.show();
    return app.exec();
}
