// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "dialogs/DialogForm.h"

class QPlainTextEdit;
class QPushButton;
class TPanel;

class TfrmAbout : public TDialogForm
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    // Made at the first showing, or by EnsureControls.
    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;

    void FormActivate();
    void Button1Click();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void CreateControls() override;
    void FitCaptions() override;

private:
    void colourNotes();
};

extern TfrmAbout* frmAbout;
