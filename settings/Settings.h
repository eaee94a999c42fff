// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Colors.h"

#include <QString>

struct TSettings
{
    TColor MainColor = clBlue;
    QString MainFont = QStringLiteral("Times New Roman");
    int MainFontSize = 20;
    TColor MainFontColor = clWhite;
    int Top = 1;
    int Left = 1;
    int Height = 81;
    int Width = 321;
    bool Maximized = false;
    bool SaveOnExit = false;
};

// The program's one settings record.
extern TSettings Settings;

// The settings file's name, and its place: the user's configuration folder.
inline constexpr const char* SettingsFileName = "Tolvo.ini";
QString SettingsFilePath();

void LoadSettings();
// Raises EError "Unable to write to Tolvo.ini" at the first key that cannot be
// written; the keys before it stay written.
void SaveSettings();
void ApplySettings();
