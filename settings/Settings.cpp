// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"

#include "platform/system/IniFile.h"
#include "platform/values/Error.h"
#include "settings/ClockWindow.h"

#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <optional>
#include <variant>

namespace {

TClockWindow* clockWindow = nullptr;

// A key of the settings file. Its default's type is the key's: text, an integer
// (colours are integers in the file) or a boolean. A key without a field is
// written as its default and never read. A key with a window bound is saved from
// the window, and only while the window is in its normal state; it is loaded into
// its field.
struct SettingKey
{
    const char* section;
    const char* name;
    std::variant<const char*, int, bool> def;
    std::variant<std::monostate, QString TSettings::*, int TSettings::*, bool TSettings::*> field;
    int (TClockWindow::*bound)() const = nullptr;
};

// Every key, in the order a save writes them. The window's state is read when the
// first bound is due: it decides whether the bounds are written and what Maximized,
// which follows them, says.
constexpr SettingKey Keys[] = {
    {"Application", "ProgramName", "Tolvo.exe", {}},
    {"Application", "Version", "1.0", {}},
    {"Application", "ReleaseDate", "20 October 1997", {}},
    {"Properties", "MainColor", clBlue, &TSettings::MainColor},
    {"Properties", "MainFont", "Times New Roman", &TSettings::MainFont},
    {"Properties", "MainFontSize", 20, &TSettings::MainFontSize},
    {"Properties", "MainFontColor", clWhite, &TSettings::MainFontColor},
    {"Properties", "Top", 1, &TSettings::Top, &TClockWindow::Top},
    {"Properties", "Left", 1, &TSettings::Left, &TClockWindow::Left},
    {"Properties", "Height", 81, &TSettings::Height, &TClockWindow::Height},
    {"Properties", "Width", 321, &TSettings::Width, &TClockWindow::Width},
    {"Properties", "Maximized", false, &TSettings::Maximized},
    {"Properties", "SaveOnExit", false, &TSettings::SaveOnExit},
};

bool fieldless(const SettingKey& k)
{
    return std::holds_alternative<std::monostate>(k.field);
}

// Whether a key's field is of its default's type (text, int, bool in both, in that
// order), only text goes without a field, and only an integer is a bound.
constexpr bool consistent(const SettingKey& k)
{
    const bool integer = std::holds_alternative<int>(k.def);
    return (k.field.index() == k.def.index() + 1 ||
            (k.field.index() == 0 && std::holds_alternative<const char*>(k.def))) &&
           (!k.bound || (integer && k.field.index() != 0));
}
static_assert(std::all_of(std::begin(Keys), std::end(Keys), consistent));

template <typename T> T& fieldOf(TSettings& s, const SettingKey& k)
{
    return s.*std::get<T TSettings::*>(k.field);
}

QString text(const char* value)
{
    return QString::fromUtf8(value);
}

void loadKey(const TIniFile& ini, const SettingKey& k)
{
    const QString section = QLatin1String(k.section), name = QLatin1String(k.name);
    if (const auto* d = std::get_if<const char*>(&k.def))
        fieldOf<QString>(Settings, k) = ini.ReadString(section, name, text(*d));
    else if (const auto* d = std::get_if<int>(&k.def))
        fieldOf<int>(Settings, k) = ini.ReadInteger(section, name, *d);
    else
        fieldOf<bool>(Settings, k) = ini.ReadBool(section, name, std::get<bool>(k.def));
}

bool saveKey(TIniFile& ini, const SettingKey& k)
{
    const QString section = QLatin1String(k.section), name = QLatin1String(k.name);
    if (k.bound)
        return ini.WriteInteger(section, name, (clockWindow->*k.bound)());
    if (fieldless(k))
        return ini.WriteString(section, name, text(std::get<const char*>(k.def)));
    if (std::holds_alternative<const char*>(k.def))
        return ini.WriteString(section, name, fieldOf<QString>(Settings, k));
    if (std::holds_alternative<int>(k.def))
        return ini.WriteInteger(section, name, fieldOf<int>(Settings, k));
    return ini.WriteBool(section, name, fieldOf<bool>(Settings, k));
}

// A maximized, minimized or full-screen window keeps the bounds stored for its
// normal state; Maximized says which state it was saved in, a minimized or
// full-screen one keeping what it had, so the next start opens the clock as it
// was before.
TWindowState takeWindowState()
{
    const TWindowState state = clockWindow->WindowState();
    if (state == TWindowState::Normal)
        Settings.Maximized = false;
    else if (state == TWindowState::Maximized)
        Settings.Maximized = true;
    return state;
}

// A refused key ends the save; the keys before it are still written.
void check(TIniFile& ini, bool written)
{
    if (written)
        return;
    (void)ini.UpdateFile();
    throw EError(QStringLiteral("Unable to write to %1").arg(QLatin1String(SettingsFileName)));
}

} // namespace

TSettings::TSettings()
{
    for (const SettingKey& k : Keys) {
        if (fieldless(k))
            continue;
        if (const auto* d = std::get_if<const char*>(&k.def))
            fieldOf<QString>(*this, k) = text(*d);
        else if (const auto* d = std::get_if<int>(&k.def))
            fieldOf<int>(*this, k) = *d;
        else
            fieldOf<bool>(*this, k) = std::get<bool>(k.def);
    }
}

TSettings Settings;

TClockWindow* ClockWindow()
{
    return clockWindow;
}

void SetClockWindow(TClockWindow* window)
{
    clockWindow = window;
}

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(SettingsFileName);
}

void LoadSettings()
{
    // Every key from one reading of the file: a save by another copy meanwhile
    // must not give a record mixed from two files.
    TIniFile ini(SettingsFilePath());
    ini.TakeSnapshot();
    for (const SettingKey& k : Keys)
        if (!fieldless(k))
            loadKey(ini, k);
}

void SaveSettings()
{
    TIniFile ini(SettingsFilePath());
    // One replacement of the file for the whole save: a crash, a kill or a second
    // copy saving at the same moment never leaves part of one save in the file.
    ini.BeginUpdate();
    std::optional<TWindowState> state;
    for (const SettingKey& k : Keys) {
        if (k.bound) {
            if (!state)
                state = takeWindowState();
            if (*state != TWindowState::Normal)
                continue;
        }
        check(ini, saveKey(ini, k));
    }
    check(ini, ini.UpdateFile());
}

void ApplySettings()
{
    TClockWindow& w = *clockWindow;
    w.SetTop(Settings.Top);
    w.SetLeft(Settings.Left);
    w.SetHeight(Settings.Height);
    w.SetWidth(Settings.Width);
    w.SetPanelColor(Settings.MainColor);
    w.SetPanelFontName(Settings.MainFont);
    w.SetPanelFontColor(Settings.MainFontColor);
    // No size below a point can be drawn or chosen: such a stored size draws at
    // the default one, and stays in the record, and so in the file, until the
    // user chooses a font.
    w.SetPanelFontSize(Settings.MainFontSize >= 1 ? Settings.MainFontSize
                                                  : TSettings().MainFontSize);
    if (Settings.Maximized)
        w.Maximize();
}
