// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"

#include "platform/system/FileReplace.h"
#include "platform/system/IniFile.h"
#include "platform/values/Error.h"
#include "settings/ClockWindow.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <new>
#include <optional>
#include <variant>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

// The clock window's present answer for a key, read when a save comes to it;
// nothing where the platform cannot tell.
using IntReading = std::optional<int> (*)(const TClockWindow&);
using BoolReading = std::optional<bool> (*)(const TClockWindow&);

std::optional<int> windowTop(const TClockWindow& w)
{
    return w.Top();
}
std::optional<int> windowLeft(const TClockWindow& w)
{
    return w.Left();
}
std::optional<int> windowHeight(const TClockWindow& w)
{
    return w.Height();
}
std::optional<int> windowWidth(const TClockWindow& w)
{
    return w.Width();
}
// A minimized or full-screen window says nothing of being maximized.
std::optional<bool> windowMaximized(const TClockWindow& w)
{
    switch (w.WindowState()) {
    case TWindowState::Normal:
        return false;
    case TWindowState::Maximized:
        return true;
    default:
        return std::nullopt;
    }
}
std::optional<bool> windowOnTop(const TClockWindow& w)
{
    return w.OnTop();
}
std::optional<bool> windowOnAllDesktops(const TClockWindow& w)
{
    return w.OnAllDesktops();
}

// Where a save takes a key's value from.
enum class From
{
    Default,          // the table's default: written as it is, never read
    Record,           // the settings record's field
    Window,           // the window's answer; the field, which only ever holds what the
                      // file said, where it cannot tell
    WindowIntoRecord, // the window's answer, kept in the field; the field where it cannot tell
};

// When a save writes a key.
enum class When
{
    Always,
    WhileNormal, // only while the window is in its normal state: the file keeps the last
};

// A key of the settings file. Its default's type is the key's: text, an integer
// (colours are integers in the file) or a boolean. A load puts the value into the
// field; a key without a field is never read. An integer key may declare a range:
// a load, ApplySettings and a save treat a value outside it as the range says.
struct SettingKey
{
    const char* section;
    const char* name;
    std::variant<const char*, int, bool> def;
    std::variant<std::monostate, QString TSettings::*, int TSettings::*, bool TSettings::*> field;
    From from = From::Record;
    When when = When::Always;
    std::variant<std::monostate, IntReading, BoolReading> reading = {};
    TSettingRange range = {};
};

// Every key, in the order a save writes them; a new key goes at the end. A save
// replaces the file whole, so nothing needs to wait for a key that comes last.
// Maximized comes after the bounds: a maximized, minimized or full-screen window
// keeps the bounds of its normal state in the file, Maximized says which state
// it was saved in (a minimized or full-screen one keeping what it had), so the
// next start opens the clock as it was before.
constexpr SettingKey Keys[] = {
    {"Application", "ProgramName", "Tolvo.exe", {}, From::Default},
    {"Application", "Version", "1.0", {}, From::Default},
    {"Application", "ReleaseDate", "20 October 1997", {}, From::Default},
    {"Properties", "MainColor", clBlue, &TSettings::MainColor},
    {"Properties", "MainFont", "Times New Roman", &TSettings::MainFont},
    // No size below a point can be drawn or chosen: such a stored size draws at
    // the default one and stays in the file until the user chooses a font.
    {.section = "Properties",
     .name = "MainFontSize",
     .def = 20,
     .field = &TSettings::MainFontSize,
     .range = {.Min = 1, .Outside = TOutside::DrawAtDefault}},
    {"Properties", "MainFontColor", clWhite, &TSettings::MainFontColor},
    {"Properties", "Top", 1, &TSettings::Top, From::Window, When::WhileNormal, windowTop},
    {"Properties", "Left", 1, &TSettings::Left, From::Window, When::WhileNormal, windowLeft},
    {"Properties", "Height", 81, &TSettings::Height, From::Window, When::WhileNormal, windowHeight},
    {"Properties", "Width", 321, &TSettings::Width, From::Window, When::WhileNormal, windowWidth},
    {"Properties", "Maximized", false, &TSettings::Maximized, From::WindowIntoRecord, When::Always,
     windowMaximized},
    {"Properties", "SaveOnExit", false, &TSettings::SaveOnExit},
    {"Properties", "OnTop", false, &TSettings::OnTop, From::WindowIntoRecord, When::Always,
     windowOnTop},
    {"Properties", "OnAllDesktops", false, &TSettings::OnAllDesktops, From::WindowIntoRecord,
     When::Always, windowOnAllDesktops},
};

bool fieldless(const SettingKey& k)
{
    return std::holds_alternative<std::monostate>(k.field);
}

// Whether a key's field is of its default's type (text, int, bool in both, in that
// order); only a Default key goes without a field, and it is text; a reading is
// there for a key from the window only, an integer one into the key's field alone,
// a boolean one into the record; a range only for an integer field, and one that
// holds the default.
constexpr bool consistent(const SettingKey& k)
{
    const bool typed = k.field.index() == k.def.index() + 1;
    if (k.range.Bounded() && !(std::holds_alternative<int TSettings::*>(k.field) &&
                               k.range.Min <= k.range.Max && k.range.Holds(std::get<int>(k.def))))
        return false;
    switch (k.from) {
    case From::Default:
        return k.field.index() == 0 && std::holds_alternative<const char*>(k.def) &&
               k.reading.index() == 0;
    case From::Record:
        return typed && k.reading.index() == 0;
    case From::Window:
        return typed && std::holds_alternative<int>(k.def) &&
               std::holds_alternative<IntReading>(k.reading);
    case From::WindowIntoRecord:
        return typed && std::holds_alternative<bool>(k.def) &&
               std::holds_alternative<BoolReading>(k.reading);
    }
    return false;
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
        fieldOf<int>(Settings, k) = k.range.Kept(ini.ReadInteger(section, name, *d));
    else
        fieldOf<bool>(Settings, k) = ini.ReadBool(section, name, std::get<bool>(k.def));
}

bool saveKey(TIniFile& ini, const SettingKey& k)
{
    const QString section = QLatin1String(k.section), name = QLatin1String(k.name);
    switch (k.from) {
    case From::Default:
        return ini.WriteString(section, name, text(std::get<const char*>(k.def)));
    case From::Window:
        if (const std::optional<int> now = std::get<IntReading>(k.reading)(*ClockWindow()))
            return ini.WriteInteger(section, name, k.range.Kept(*now));
        break;
    case From::WindowIntoRecord:
        if (const std::optional<bool> now = std::get<BoolReading>(k.reading)(*ClockWindow()))
            fieldOf<bool>(Settings, k) = *now;
        break;
    case From::Record:
        break;
    }
    if (std::holds_alternative<const char*>(k.def))
        return ini.WriteString(section, name, fieldOf<QString>(Settings, k));
    if (std::holds_alternative<int>(k.def))
        return ini.WriteInteger(section, name, k.range.Kept(fieldOf<int>(Settings, k)));
    return ini.WriteBool(section, name, fieldOf<bool>(Settings, k));
}

EError writeError()
{
    return EError(QStringLiteral("Unable to write to %1").arg(QLatin1String(SettingsFileName)));
}

// A refused key ends the save; the keys before it are still written.
void check(TIniFile& ini, bool written, std::optional<std::chrono::milliseconds> within)
{
    if (written)
        return;
    (void)(within ? ini.UpdateFile(*within) : ini.UpdateFile());
    throw writeError();
}

void saveSettings(std::optional<std::chrono::milliseconds> within)
try {
    TIniFile ini(SettingsFilePath());
    // One replacement of the file for the whole save: a crash, a kill or a second
    // copy saving at the same moment never leaves part of one save in the file.
    ini.BeginUpdate();
    std::optional<bool> normal;
    for (const SettingKey& k : Keys) {
        if (k.when == When::WhileNormal) {
            if (!normal)
                normal = ClockWindow()->WindowState() == TWindowState::Normal;
            if (!*normal)
                continue;
        }
        check(ini, saveKey(ini, k), within);
    }
    check(ini, within ? ini.UpdateFile(*within) : ini.UpdateFile(), within);
} catch (const std::bad_alloc&) {
    throw writeError();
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

QList<TSettingKeyText> SettingKeyTexts()
{
    QList<TSettingKeyText> keys;
    for (const SettingKey& k : Keys) {
        QString value;
        if (const auto* d = std::get_if<const char*>(&k.def))
            value = text(*d);
        else if (const auto* d = std::get_if<int>(&k.def))
            value = QString::number(*d);
        else
            value = QLatin1String(std::get<bool>(k.def) ? "1" : "0");
        keys.append({QLatin1String(k.section), QLatin1String(k.name), value, !fieldless(k),
                     k.range.Bounded() ? std::optional(k.range) : std::nullopt});
    }
    return keys;
}

namespace {

// $HOME, or the home the password database gives when HOME is unset or empty (a
// service or a stripped environment), else the root folder.
QByteArray homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry, *found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/')
        return QByteArray(found->pw_dir);
    return "/";
}

// A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say: it would
// tie the settings to the folder the clock was started from.
QByteArray configFolder()
{
    QByteArray folder = qgetenv("XDG_CONFIG_HOME");
    if (!folder.startsWith('/')) {
        folder = homeFolder();
        if (!folder.endsWith('/'))
            folder += '/';
        folder += ".config";
    }
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder;
}

} // namespace

QByteArray SettingsFilePath()
{
    QByteArray folder = configFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + SettingsFileName;
}

void LoadSettings()
{
    // Every key from one reading of the file: a save by another copy meanwhile
    // must not give a record mixed from two files.
    try {
        TIniFile ini(SettingsFilePath());
        ini.TakeSnapshot();
        for (const SettingKey& k : Keys)
            if (!fieldless(k))
                loadKey(ini, k);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory there is: the clock starts as with none.
        qCWarning(lcTolvoFile, "load failed for %s: out of memory", SettingsFilePath().constData());
        Settings = TSettings();
    }
}

void SaveSettings()
{
    saveSettings(std::nullopt);
}

void SaveSettings(std::chrono::milliseconds within)
{
    saveSettings(within);
}

namespace {

// What the window is given of an integer field: the field, or, outside its key's
// range, the nearest end or the default, as the key's row says.
int applied(int TSettings::*field)
{
    for (const SettingKey& k : Keys) {
        const auto* f = std::get_if<int TSettings::*>(&k.field);
        if (!f || *f != field)
            continue;
        return k.range.Given(Settings.*field, std::get<int>(k.def));
    }
    return Settings.*field;
}

} // namespace

void ApplySettings()
{
    TClockWindow& w = *ClockWindow();
    w.SetTop(Settings.Top);
    w.SetLeft(Settings.Left);
    w.SetHeight(Settings.Height);
    w.SetWidth(Settings.Width);
    w.SetPanelColor(Settings.MainColor);
    w.SetPanelFontName(Settings.MainFont);
    w.SetPanelFontColor(Settings.MainFontColor);
    w.SetPanelFontSize(applied(&TSettings::MainFontSize));
    if (Settings.OnTop)
        w.KeepOnTop();
    if (Settings.OnAllDesktops)
        w.KeepOnAllDesktops();
    if (Settings.Maximized)
        w.Maximize();
}
