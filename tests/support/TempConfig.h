// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh configuration folder for the test's lifetime ($XDG_CONFIG_HOME).
class TempConfig
{
public:
    TempConfig();
    ~TempConfig();

    QString folder() const { return dir_.path(); }
    QString iniPath() const { return dir_.path() + QStringLiteral("/Tolvo.ini"); }

    void writeIni(const QByteArray& contents) const;
    QByteArray readIni() const;
    bool iniExists() const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
