// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/Options.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/FontChooser.h"
#include "settings/ClockWindow.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>

#include <memory>

TfrmOptions* frmOptions = nullptr;

namespace {

const QEvent::Type ChangeEvent = QEvent::Type(QEvent::registerEventType());

constexpr int ColorItemHeight = 16;

} // namespace

QString ColorBoxText(TColor color)
{
    return ColorToString(color).mid(2, 12);
}

TChangeComboBox::TChangeComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion would put text in the box that the user did not type.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TChangeComboBox::changed);
    connect(this, &QComboBox::activated, this, &TChangeComboBox::changed);
}

void TChangeComboBox::changed()
{
    if (pending_)
        return;
    pending_ = true;
    // Changes made through other widgets (a pick in the list, a paste with the
    // middle button, a drop on the text) run from the event loop.
    QCoreApplication::postEvent(this, new QEvent(ChangeEvent));
}

void TChangeComboBox::runChange()
{
    if (!pending_)
        return;
    pending_ = false;
    if (!OnChange)
        return;
    Guarded(OnChange);
}

bool TChangeComboBox::event(QEvent* event)
{
    if (event->type() == ChangeEvent) {
        runChange();
        return true;
    }
    // A key, a wheel turn or an input method's text that changed the box is
    // handled as soon as the box is done with it, outside its own handling.
    const bool handled = QComboBox::event(event);
    runChange();
    return handled;
}

TfrmOptions::TfrmOptions(QWidget* parent) : TDialogForm(425, 207, parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    frmOptions = this;
}

TfrmOptions::~TfrmOptions()
{
    // Hiding the dialog on its way out moves the focus, which must not run the
    // colour handling on a dialog that is half gone.
    if (ComboBox1)
        ComboBox1->OnChange = nullptr;
    if (frmOptions == this)
        frmOptions = nullptr;
}

void TfrmOptions::CreateControls()
{
    Button2 = new QPushButton(QStringLiteral("Clock Font"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    SetBounds(Button2, 40, 24, 129, 25);

    Label1 = new QLabel(QStringLiteral("Background Color:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    SetBounds(Label1, 40, 72, 111, 16);

    ComboBox1 = new TChangeComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    SetBounds(ComboBox1, 40, 96, 129, 24);
    QPalette white = ComboBox1->palette();
    white.setColor(QPalette::Base, Qt::white);
    ComboBox1->setPalette(white);
    for (int i = 0; i < NamedColorCount; ++i) {
        ComboBox1->addItem(QString::fromLatin1(ColorIdents[i].Name + 2));
        ComboBox1->setItemData(i, QSize(0, Scaled(ColorItemHeight)), Qt::SizeHintRole);
    }
    ComboBox1->OnChange = [this] { ComboBox1Change(); };

    Bevel3 = new QFrame(this);
    Bevel3->setObjectName(QStringLiteral("Bevel3"));
    Bevel3->setFrameShape(QFrame::VLine);
    Bevel3->setFrameShadow(QFrame::Sunken);
    // The line stands at the left edge of its box.
    Bevel3->setGeometry(Scaled(208), Scaled(8), 2, Scaled(137));

    CheckBox1 = new QCheckBox(QStringLiteral("Save Settings On Exit"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    SetBounds(CheckBox1, 242, 48, 151, 17);

    Button3 = new QPushButton(QStringLiteral("Save Settings Now"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    SetBounds(Button3, 244, 112, 153, 25);

    Bevel2 = new QFrame(this);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    // The line stands at the bottom edge of its box.
    Bevel2->setGeometry(Scaled(8), Scaled(144 + 9) - 2, Scaled(409), 2);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    SetBounds(Button1, 175, 168, 75, 25);

    // No button is the default: Enter presses the focused button and nothing else.
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setAutoDefault(false);

    setTabOrder(Button1, CheckBox1);
    setTabOrder(CheckBox1, Button3);
    setTabOrder(Button3, ComboBox1);
    setTabOrder(ComboBox1, Button2);

    connect(Button1, &QPushButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(Button3, &QPushButton::clicked, this, GuardedSlot([this] { Button3Click(); }));
}

void TfrmOptions::FitCaptions()
{
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                       static_cast<QWidget*>(Button3), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(CheckBox1)})
        FitCaption(w);
}

void TfrmOptions::showEvent(QShowEvent* event)
{
    TDialogForm::showEvent(event);
    // Shown by the program, not restored by the window manager.
    if (event->spontaneous())
        return;
    Guarded([this] {
        FormActivate();
        Button1->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmOptions::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Guarded([this] {
            if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
                button->click();
        });
        return;
    }
    TDialogForm::keyPressEvent(event);
}

void TfrmOptions::done(int result)
{
    // Every way of closing comes here: OK, the frame's close button, Escape.
    if (CheckBox1)
        Guarded([this] { FormClose(); });
    TDialogForm::done(result);
}

void TfrmOptions::FormActivate()
{
    CheckBox1->setChecked(Settings.SaveOnExit);
    // Filling the box is not the user's change: it sets no change running.
    const QString text = ColorBoxText(Settings.MainColor);
    const int index = ComboBox1->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ComboBox1->setCurrentIndex(index);
    ComboBox1->setEditText(text);
}

void TfrmOptions::FormClose()
{
    Settings.SaveOnExit = CheckBox1->isChecked();
}

void TfrmOptions::ComboBox1Change()
{
    const QString text = QStringLiteral("cl") + ComboBox1->currentText();
    if (text == QLatin1String("cl"))
        return;
    TClockWindow& clock = *ClockWindow();
    clock.SetPanelColor(StringToColor(text));
    Settings.MainColor = ColorToRGB(clock.PanelColor());
    // The list follows a name typed in the box, so the arrow keys and the opened
    // list go on from the colour the clock shows; the text stays as typed.
    const int index = ComboBox1->findText(ComboBox1->currentText(), Qt::MatchFixedString);
    if (index != ComboBox1->currentIndex()) {
        QLineEdit* edit = ComboBox1->lineEdit();
        const QString typed = edit->text();
        const int cursor = edit->cursorPosition();
        ComboBox1->setCurrentIndex(index);
        edit->setText(typed);
        edit->setCursorPosition(cursor);
    }
}

void TfrmOptions::Button1Click()
{
    close();
}

void TfrmOptions::Button2Click()
{
    // Made for each use and gone after it: its lists of every face and style
    // would otherwise stay in memory for the rest of the day.
    const std::unique_ptr<TFontChooser> chooser = std::make_unique<TFontChooser>(this);
    chooser->setObjectName(QStringLiteral("FontDialog1"));
    FontDialog1 = chooser.get();
    const auto forget = qScopeGuard([this] { FontDialog1 = nullptr; });
    TClockWindow& clock = *ClockWindow();
    TChooserFont font;
    font.Name = clock.PanelFontName();
    font.Size = clock.PanelFontSize();
    font.Color = clock.PanelFontColor();
    FontDialog1->SetSampleBackground(clock.PanelColor());
    FontDialog1->SetFont(font);
    // OK or Cancel: the chooser's font as it now stands is taken either way.
    FontDialog1->Execute();
    const TChooserFont& chosen = FontDialog1->Font();
    Settings.MainFont = chosen.Name;
    Settings.MainFontSize = chosen.Size;
    Settings.MainFontColor = ColorToRGB(chosen.Color);
    clock.SetPanelFontName(Settings.MainFont);
    clock.SetPanelFontSize(Settings.MainFontSize);
    clock.SetPanelFontColor(Settings.MainFontColor);
}

void TfrmOptions::Button3Click()
{
    SaveSettings();
}
