// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "dialogs/DialogForm.h"
#include "platform/values/Colors.h"

#include <QComboBox>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TFontChooser;

// An editable drop-down box that reports each change the user makes, by a pick
// from the list or an edit of the text, once the event that made it is done:
// the handler then runs outside the box's own event handling, so an error it
// raises reaches the application's handler and leaves the box as it was.
class TChangeComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TChangeComboBox(QWidget* parent = nullptr);

    std::function<void()> OnChange;

protected:
    bool event(QEvent* event) override;

private:
    void changed();
    void runChange();

    bool pending_ = false;
};

class TfrmOptions : public TDialogForm
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // Made at the first showing, or by EnsureControls.
    QPushButton* Button1 = nullptr;       // "OK"
    QPushButton* Button2 = nullptr;       // "Clock Font": opens the font chooser
    QPushButton* Button3 = nullptr;       // "Save Settings Now"
    QLabel* Label1 = nullptr;             // "Background Color:", over the colour box
    TChangeComboBox* ComboBox1 = nullptr; // the colour box: 16 colour names, or a name typed
    QFrame* Bevel2 = nullptr;             // the etched line across, above "OK"
    QFrame* Bevel3 = nullptr;             // the etched line down, left of the save controls
    QCheckBox* CheckBox1 = nullptr;       // "Save Settings On Exit"
    TFontChooser* FontDialog1 =
        nullptr; // the clock font's chooser, there while "Clock Font" runs it

    void FormActivate();    // each showing: the check box and the colour box filled
    void FormClose();       // each close: the check box's state kept as SaveOnExit
    void ComboBox1Change(); // each pick or edit in the colour box: the clock's colour
    void Button1Click();    // "OK": closes the dialog
    void Button2Click();    // "Clock Font": the chooser's face, size and colour to the clock
    void Button3Click();    // "Save Settings Now": saves at once, the dialog stays

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void CreateControls() override;
    void FitCaptions() override;
};

extern TfrmOptions* frmOptions;

// What the colour box shows for a colour: its name less "cl", at most 12
// characters ("InactiveCapt"), or seven of the eight digits of its hex form.
QString ColorBoxText(TColor color);
