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

    TPanel* Panel1;
    TPanel* Panel2;
    QPushButton* Button1;
    QPlainTextEdit* Memo2;

    void FormActivate();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void FitCaptions() override;
};

extern TfrmAbout* frmAbout;
