#pragma once

#include <QDialog>

class TfrmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);
};

extern TfrmOptions* frmOptions;
