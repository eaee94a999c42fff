// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "settings/ClockWindow.h"

#include <QStandardPaths>

TSettings Settings;

namespace {

TClockWindow* clockWindow = nullptr;

const QString SectionApplication = QStringLiteral("Application");
const QString SectionProperties = QStringLiteral("Properties");

// A refused key ends the save; the keys before it are still written.
void check(TIniFile& ini, bool written)
{
    if (written)
        return;
    (void)ini.UpdateFile();
    throw EError(QStringLiteral("Unable to write to %1").arg(QLatin1String(SettingsFileName)));
}

} // namespace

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
    const TSettings d;
    Settings.MainColor = ini.ReadInteger(SectionProperties, "MainColor", d.MainColor);
    Settings.MainFont = ini.ReadString(SectionProperties, "MainFont", d.MainFont);
    Settings.MainFontSize = ini.ReadInteger(SectionProperties, "MainFontSize", d.MainFontSize);
    Settings.MainFontColor = ini.ReadInteger(SectionProperties, "MainFontColor", d.MainFontColor);
    Settings.Top = ini.ReadInteger(SectionProperties, "Top", d.Top);
    Settings.Left = ini.ReadInteger(SectionProperties, "Left", d.Left);
    Settings.Height = ini.ReadInteger(SectionProperties, "Height", d.Height);
    Settings.Width = ini.ReadInteger(SectionProperties, "Width", d.Width);
    Settings.Maximized = ini.ReadBool(SectionProperties, "Maximized", d.Maximized);
    Settings.SaveOnExit = ini.ReadBool(SectionProperties, "SaveOnExit", d.SaveOnExit);
}

void SaveSettings()
{
    TIniFile ini(SettingsFilePath());
    TClockWindow& w = *clockWindow;
    // One replacement of the file for the whole save: a crash, a kill or a second
    // copy saving at the same moment never leaves part of one save in the file.
    ini.BeginUpdate();
    check(ini, ini.WriteString(SectionApplication, "ProgramName", "Tolvo.exe"));
    check(ini, ini.WriteString(SectionApplication, "Version", "1.0"));
    check(ini, ini.WriteString(SectionApplication, "ReleaseDate", "20 October 1997"));
    check(ini, ini.WriteInteger(SectionProperties, "MainColor", Settings.MainColor));
    check(ini, ini.WriteString(SectionProperties, "MainFont", Settings.MainFont));
    check(ini, ini.WriteInteger(SectionProperties, "MainFontSize", Settings.MainFontSize));
    check(ini, ini.WriteInteger(SectionProperties, "MainFontColor", Settings.MainFontColor));
    switch (w.WindowState()) {
    case TWindowState::Normal:
        Settings.Maximized = false;
        check(ini, ini.WriteInteger(SectionProperties, "Top", w.Top()));
        check(ini, ini.WriteInteger(SectionProperties, "Left", w.Left()));
        check(ini, ini.WriteInteger(SectionProperties, "Height", w.Height()));
        check(ini, ini.WriteInteger(SectionProperties, "Width", w.Width()));
        break;
    case TWindowState::Maximized:
        Settings.Maximized = true;
        break;
    case TWindowState::Minimized:
        break;
    }
    check(ini, ini.WriteBool(SectionProperties, "Maximized", Settings.Maximized));
    check(ini, ini.WriteBool(SectionProperties, "SaveOnExit", Settings.SaveOnExit));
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
    w.SetPanelFontSize(Settings.MainFontSize);
    if (Settings.Maximized)
        w.Maximize();
}
