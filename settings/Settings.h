// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Colors.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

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
    bool OnTop;         // the window manager keeps the clock above other windows
    bool OnAllDesktops; // the window manager shows the clock on every desktop
};

// The program's one settings record.
extern TSettings Settings;

// The settings file's name, and its place: the user's configuration folder,
// $XDG_CONFIG_HOME when that is an absolute path, else ~/.config. The path is the
// bytes the environment gave, which need not be UTF-8.
inline constexpr const char* SettingsFileName = "Tolvo.ini";
QByteArray SettingsFilePath();

// What becomes of a stored integer outside its key's range.
enum class TOutside
{
    Clamp,        // the nearest end of the range, in the record, on the window and in the file
    DrawAtDefault // the window gets the default; the record, and so the file, keep the value
};

// The values an integer key takes as it is; Min and Max are in the range.
struct TSettingRange
{
    int Min = INT_MIN;
    int Max = INT_MAX;
    TOutside Outside = TOutside::Clamp;

    constexpr bool Holds(int v) const { return v >= Min && v <= Max; }
    constexpr bool Bounded() const { return Min != INT_MIN || Max != INT_MAX; }
    // What a load keeps in the record, and a save writes, of v.
    constexpr int Kept(int v) const
    {
        return Outside == TOutside::Clamp ? std::clamp(v, Min, Max) : v;
    }
    // What the window is given for a value the record keeps, def being the key's default.
    constexpr int Given(int v, int def) const
    {
        return Holds(v) ? v : Outside == TOutside::Clamp ? Kept(v) : def;
    }
};

// A key of the settings file as a save writes it from the defaults, in the order
// a save writes them: for tests and tools that follow the one table of keys
// rather than copy it.
struct TSettingKeyText
{
    QString Section;
    QString Name;
    QString Default; // as the file writes it
    bool Loaded;     // LoadSettings reads it (the Application keys are only written)
    std::optional<TSettingRange> Range; // an integer key with a range of its own
};
QList<TSettingKeyText> SettingKeyTexts();

void LoadSettings();
// Raises EError "Unable to write to Tolvo.ini" at the first key that cannot be
// written; the keys before it stay written.
void SaveSettings();
// The same, waiting for the file no longer than within in all, the lock's wait
// included: a save given up meanwhile raises the same error.
void SaveSettings(std::chrono::milliseconds within);
void ApplySettings();
