// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Colors.h"

#include <QString>
#include <chrono>

// What the settings file keeps. Each field's key, type and default are in the one
// table of keys in Settings.cpp, which the constructor, LoadSettings and
// SaveSettings all follow.
struct TSettings
{
    TSettings(); // the defaults

    TColor MainColor;
    QString MainFont;
    int MainFontSize;
    TColor MainFontColor;
    int Top;
    int Left;
    int Height;
    int Width;
    bool Maximized;
    bool SaveOnExit;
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
// The same, waiting for the file no longer than within in all, the lock's wait
// included: a save given up meanwhile raises the same error.
void SaveSettings(std::chrono::milliseconds within);
void ApplySettings();
