// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/IniFile.h"

#include "platform/system/FileReplace.h"
#include "platform/values/IniText.h"
#include "platform/values/Numbers.h"

void TIniFile::TakeSnapshot()
{
    snapshot_ = Snapshot{FileIO::ReadRegularFile(path_)};
}

std::optional<QByteArray> TIniFile::readRaw(const QString& section, const QString& key) const
{
    const std::optional<QByteArray> file =
        snapshot_ ? snapshot_->file : FileIO::ReadRegularFile(path_);
    if (!file)
        return std::nullopt;
    return IniText::Read(*file, section.toUtf8(), key.toUtf8());
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const std::optional<QByteArray> raw = readRaw(section, key);
    if (!raw)
        return def.left(MaxValueLength);
    QString value = QString::fromUtf8(*raw);
    if (value.size() > MaxValueLength) {
        // Never split a surrogate pair.
        value.truncate(value.at(MaxValueLength - 1).isHighSurrogate() ? MaxValueLength - 1
                                                                      : MaxValueLength);
    }
    return value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const std::optional<QByteArray> raw = readRaw(section, key);
    if (!raw)
        return def;
    return ParseInt32(QString::fromUtf8(*raw), HexPrefix::DollarOrC0x).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    if (bytes.contains('\n') || bytes.contains('\r')) {
        qCWarning(lcTolvoFile, "write failed for %s: the value of %s in [%s] holds a line break",
                  qPrintable(path_), qPrintable(key), qPrintable(section));
        return false;
    }
    if (kept_) {
        kept_->push_back({section.toUtf8(), key.toUtf8(), bytes});
        return true;
    }
    return FileIO::ReplaceFile(path_, [&](const QByteArray& old) {
        return IniText::Write(old, section.toUtf8(), key.toUtf8(), bytes);
    });
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::BeginUpdate()
{
    if (!kept_)
        kept_.emplace();
}

bool TIniFile::UpdateFile()
{
    return updateFile(std::nullopt);
}

bool TIniFile::UpdateFile(std::chrono::milliseconds within)
{
    return updateFile(within);
}

bool TIniFile::updateFile(std::optional<std::chrono::milliseconds> within)
{
    if (!kept_)
        return true;
    const std::vector<KeptWrite> writes = std::move(*kept_);
    kept_.reset();
    if (writes.empty())
        return true;
    const auto change = [&](const QByteArray& old) {
        QByteArray file = old;
        for (const KeptWrite& w : writes)
            file = IniText::Write(file, w.section, w.key, w.value);
        return file;
    };
    return within ? FileIO::ReplaceFileWithin(path_, change, *within)
                  : FileIO::ReplaceFile(path_, change);
}
