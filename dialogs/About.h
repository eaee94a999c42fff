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
    TPanel* Panel1 = nullptr;        // the program's name and version
    TPanel* Panel2 = nullptr;        // the release date
    QPushButton* Button1 = nullptr;  // "OK"
    QPlainTextEdit* Memo2 = nullptr; // the read-only notes along the bottom

    void FormActivate(); // each showing: both panels' captions filled
    void Button1Click(); // "OK": closes the dialog

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void CreateControls() override;
    void FitCaptions() override;

private:
    void colourNotes();
};

extern TfrmAbout* frmAbout;
