// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "dialogs/DialogForm.h"
#include "platform/Colors.h"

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
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label1 = nullptr;
    TChangeComboBox* ComboBox1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QFrame* Bevel3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TFontChooser* FontDialog1 = nullptr; // made when first needed

    void FormActivate();
    void FormClose();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();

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
