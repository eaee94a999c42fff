// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/About.h"

#include "platform/values/Colors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Panel.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

// Builds the About dialog: two sunken caption panels, an OK button and a read-only box of notes
// along the bottom edge. The constructor only sets names and publishes the instance through the
// global pointer; the controls come later, when the base class calls CreateControls and then
// FitCaptions before the first showing. Each showing by the program then fills the captions and
// puts the focus on OK.
TfrmAbout* frmAbout = nullptr;

namespace {

// Both lengths are in the base class's layout pixels, at 120 per inch, not screen pixels.
constexpr int NotesHeight = 163;
constexpr int NotesFontPixels = 13;

const char* const Notes = "Tolvo Clock shows the time of day in large type and\n"
                          "refreshes it every second, in the time format of your\n"
                          "locale.\n"
                          "\n"
                          "Right-click the clock for its menu:\n"
                          "  Options...  background colour, clock font, and\n"
                          "              whether the settings are saved on exit\n"
                          "  About...    this window\n"
                          "  Exit        closes the clock\n"
                          "\n"
                          "The settings are kept in Tolvo.ini in the folder\n"
                          "$XDG_CONFIG_HOME, or in ~/.config when that is not\n"
                          "set. The clock reads the file when it starts; edits\n"
                          "made while it runs are seen at the next start, and a\n"
                          "save overwrites the values it writes.\n"
                          "\n"
                          "Move and size the clock as any window: its place and\n"
                          "size are saved with the other settings.\n"
                          "\n"
                          "Free software under the GNU GPL, version 3 or later.\n";

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : TDialogForm(490, 217, parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    frmAbout = this;
}

// Clears the global only while it still points here, since a dialog constructed later will have
// taken it over.
TfrmAbout::~TfrmAbout()
{
    if (frmAbout == this)
        frmAbout = nullptr;
}

void TfrmAbout::CreateControls()
{
    // Goes through the addresses of the members, so that the loop sets Panel1 and Panel2
    // themselves and not copies of them.
    for (TPanel** panel : {&Panel1, &Panel2}) {
        *panel = new TPanel(this);
        (*panel)->SetBevels(TPanel::Bevel::None, TPanel::Bevel::Lowered);
    }
    Panel1->setObjectName(QStringLiteral("Panel1"));
    SetBounds(Panel1, 4, 4, 185, 21);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    SetBounds(Panel2, 4, 28, 185, 21);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    SetBounds(Button1, 408, 24, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));

    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Out of the keyboard order; a click still reaches it, to select and copy.
    Memo2->setFocusPolicy(Qt::ClickFocus);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo2->setTabChangesFocus(true);
    QFont notesFont(QStringLiteral("Courier New"));
    // 13 * 72 / 120.0 gives 7.8 points; a size in points follows the screen's resolution, so it
    // must not go through Scaled as well.
    notesFont.setPointSizeF(NotesFontPixels * 72 / 120.0);
    Memo2->setFont(notesFont);
    colourNotes();
    Memo2->setPlainText(QString::fromLatin1(Notes));
    // Docked to the bottom edge, across the full width.
    const int notesHeight = Scaled(NotesHeight);
    // Needs the fixed size set by the base constructor. At 96 dots per inch the dialog is 174
    // pixels high and the notes 130, so they start at 44.
    Memo2->setGeometry(0, height() - notesHeight, width(), notesHeight);
}

// Must run again after a palette change, because the colour set here is a fixed copy. Needs Memo2
// to exist, which changeEvent checks, as such an event can come before the controls are made.
void TfrmAbout::colourNotes()
{
    QPalette palette = Memo2->palette();
    palette.setColor(QPalette::Base, ToQColor(clBtnFace));
    palette.setColor(QPalette::Text, Qt::black);
    Memo2->setPalette(palette);
}

void TfrmAbout::changeEvent(QEvent* event)
{
    // The notes stand on the button face of the palette of the moment.
    if (event->type() == QEvent::PaletteChange && Memo2)
        colourNotes();
    TDialogForm::changeEvent(event);
}

void TfrmAbout::FitCaptions()
{
    FitCaption(Button1);
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    TDialogForm::showEvent(event);
    // Shown by the program, not restored by the window manager.
    if (event->spontaneous())
        return;
    // The panels and the button exist by now: setVisible makes the controls before it lets QDialog
    // show the window.
    Guarded([this] {
        FormActivate();
        Button1->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmAbout::FormActivate()
{
    Panel1->SetCaption(QStringLiteral("Tolvo Clock v1.0"));
    Panel2->SetCaption(QStringLiteral("20 October 1997"));
}

// Closing hides the dialog and, unless Qt::WA_DeleteOnClose is set, keeps its controls for the
// next showing.
void TfrmAbout::Button1Click()
{
    close();
}
