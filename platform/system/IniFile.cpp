// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/IniFile.h"

#include "platform/system/FileReplace.h"
#include "platform/values/Numbers.h"

namespace {

// Reads and writes typed settings values by section and key. The integer and bool calls convert
// around shared paths: reads meet in readRaw, which looks in the snapshot if there is one and
// otherwise parses the file again, and writes meet in WriteString. A write either joins the list
// in kept_ until updateFile, or goes straight to FileIO; both ways withWrites builds the new
// contents from the old.
std::optional<IniText::TDocument> readDocument(const QByteArray& path)
{
    const std::optional<QByteArray> file = FileIO::ReadRegularFile(path);
    if (!file)
        return std::nullopt;
    return IniText::TDocument(IniText::FromFile(*file).Text);
}

} // namespace

void TIniFile::TakeSnapshot()
{
    // The outer optional means a snapshot was taken, the inner one that a file was there, so a
    // missing file stays missing for later reads.
    snapshot_ = Snapshot{readDocument(path_)};
}

std::optional<QByteArray> TIniFile::readRaw(const QString& section, const QString& key) const
{
    if (snapshot_) {
        if (!snapshot_->file)
            return std::nullopt;
        return snapshot_->file->Read(section.toUtf8(), key.toUtf8());
    }
    const std::optional<IniText::TDocument> file = readDocument(path_);
    if (!file)
        return std::nullopt;
    return file->Read(section.toUtf8(), key.toUtf8());
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const std::optional<QByteArray> raw = readRaw(section, key);
    if (!raw)
        return def.left(MaxValueLength);
    QString value = IniText::DecodeValue(*raw);
    // Index 1022 is the last unit kept: if it is a high surrogate, its other half at 1023 would be
    // cut off, so only 1022 units stay.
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
    // Text that does not parse gives def, just as a missing key does.
    return ParseInt32(IniText::DecodeValue(*raw), HexPrefix::DollarOrC0x, HexZeros::NotCounted)
        .value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

// The file once, in its own encoding, with the writes made in turn.
QByteArray TIniFile::withWrites(const QByteArray& old, const std::vector<KeptWrite>& writes)
{
    IniText::TFileText text = IniText::FromFile(old);
    if (text.Form == IniText::TFileText::Encoding::Foreign)
        throw FileIO::Refused(QByteArray("written in ") + text.Name +
                              ", which the clock cannot write back");
    IniText::TDocument file(std::move(text.Text));
    for (const KeptWrite& w : writes) {
        // A value that reads as what is written keeps its bytes: a text from an
        // older machine its code page, a quoted one its quotes.
        const std::optional<QByteArray> raw = file.Read(w.section, w.key);
        if (raw && IniText::DecodeValue(*raw) == w.value)
            continue;
        file.Write(w.section, w.key, w.value.toUtf8());
    }
    text.Text = file.Text();
    return IniText::ToFile(text);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (value.contains(u'\n') || value.contains(u'\r')) {
        qCWarning(lcTolvoFile, "write failed for %s: the value of %s in [%s] holds a line break",
                  path_.constData(), qPrintable(key), qPrintable(section));
        return false;
    }
    KeptWrite write{section.toUtf8(), key.toUtf8(), value};
    // True here means only that the write is queued; a disk failure shows in UpdateFile's result.
    if (kept_) {
        kept_->push_back(std::move(write));
        return true;
    }
    return FileIO::ReplaceFile(path_,
                               [&](const QByteArray& old) { return withWrites(old, {write}); });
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
    // A second call keeps the writes already queued, and one UpdateFile ends them all.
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
    // Ended before the disk work: a failed update drops its writes, and writes made while
    // ReplaceFile runs the event loop do not join this batch.
    kept_.reset();
    if (writes.empty())
        return true;
    const auto change = [&](const QByteArray& old) { return withWrites(old, writes); };
    return within ? FileIO::ReplaceFileWithin(path_, change, *within)
                  : FileIO::ReplaceFile(path_, change);
}
