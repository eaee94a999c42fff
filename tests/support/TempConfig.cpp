// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TempConfig.h"

#include <QFile>
#include <QtTest>

// Redirects XDG_CONFIG_HOME to a temporary folder from construction to destruction, so a save or
// load in between works on a Tolvo.ini there.
TempConfig::TempConfig() : previous_(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
}

TempConfig::~TempConfig()
{
    qputenv("XDG_CONFIG_HOME", previous_);
}

void TempConfig::writeIni(const QByteArray& contents) const
{
    QFile f(iniPath());
    // A failed check leaves only this helper: the failure is recorded and the calling test runs
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(contents), contents.size());
}

QByteArray TempConfig::readIni() const
{
    QFile f(iniPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TempConfig::iniExists() const
{
    return QFile::exists(iniPath());
}
