// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/SavedKeys.h"

#include "settings/Settings.h"

#include <QtGlobal>

#include <algorithm>

// Builds the expected text of a settings file from the settings' own key table. The constructor
// copies each key's section, name and default in table order, set replaces values, and the
// remaining methods join the keys into lines, sections or a whole file. Names go through find,
// which aborts on an unknown key, so a misspelt one cannot quietly weaken a test.
SavedKeys::SavedKeys(QByteArray eol) : eol_(std::move(eol))
{
    const QList<TSettingKeyText> table = SettingKeyTexts();
    for (const TSettingKeyText& k : table)
        keys_.append({k.Section, k.Name, k.Default.toUtf8()});
}

const SavedKeys::Key& SavedKeys::find(const char* name) const
{
    for (const Key& k : keys_)
        if (k.name == QLatin1String(name))
            return k;
    qFatal("SavedKeys: the settings have no key %s", name);
}

SavedKeys& SavedKeys::set(const char* key, const QByteArray& value)
{
    (void)find(key);
    for (Key& k : keys_) // detaches from any copy
        if (k.name == QLatin1String(key))
            k.value = value;
    return *this;
}

SavedKeys SavedKeys::withEol(const QByteArray& eol) const
{
    SavedKeys copy = *this;
    copy.eol_ = eol;
    return copy;
}

QByteArray SavedKeys::line(const char* key) const
{
    const Key& k = find(key);
    return k.name.toUtf8() + '=' + k.value + eol_;
}

QByteArray SavedKeys::lines(const char* section, std::initializer_list<const char*> except) const
{
    for (const char* name : except)
        (void)find(name); // a typo would leave nothing out
    QByteArray out;
    for (const Key& k : keys_) {
        if (k.section != QLatin1String(section))
            continue;
        if (std::any_of(except.begin(), except.end(),
                        [&](const char* name) { return k.name == QLatin1String(name); }))
            continue;
        out += k.name.toUtf8() + '=' + k.value + eol_;
    }
    return out;
}

QByteArray SavedKeys::linesFrom(const char* key, std::initializer_list<const char*> except) const
{
    const Key& first = find(key);
    const QByteArray all = lines(first.section.toUtf8().constData(), except);
    // The key must not be in except, or its line would not be found. With keys A, B, C, starting
    // from B and leaving out C gives only B's line.
    return all.mid(all.indexOf(line(key)));
}

QByteArray SavedKeys::linesInto(const char* section, std::initializer_list<const char*> held) const
{
    QByteArray out;
    for (const char* name : held)
        out += line(name);
    // The held keys are left out of the second part so that none appears twice: with A, B, C in
    // the table and B held, the order is B, A, C.
    return out + lines(section, held);
}

QByteArray SavedKeys::block(const char* section) const
{
    return '[' + QByteArray(section) + ']' + eol_ + lines(section);
}

QByteArray SavedKeys::file() const
{
    QByteArray out;
    QList<QString> sections;
    // Sections come in the order they first appear, each once, even if their keys are not adjacent
    // in the table.
    for (const Key& k : keys_)
        if (!sections.contains(k.section))
            sections.append(k.section);
    for (const QString& s : sections)
        out += block(s.toUtf8().constData());
    return out;
}
