// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file service on arbitrary files: reads never fail, a key write
// owns one line only, a value written as it reads keeps its bytes, a UTF-16 file
// stays UTF-16 byte for byte outside the lines written, a file marked as another
// encoding (UTF-32...) is never written, and writes made as one
// update leave the file as the same writes made one by one. Input: the file's
// bytes, then optionally OpsMarker and bytes that choose the operations; without
// the marker the input file gets the writes of a save of the settings.

#include "platform/system/IniFile.h"
#include "platform/values/IniText.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const QByteArray OpsMarker("\n\xFE\xFF"
                           "ops\n");
const QByteArray Bom("\xEF\xBB\xBF");

// Bytes as C string text, for the report.
QByteArray escaped(const QByteArray& bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}

[[noreturn]] void fail(const char* what, const QByteArray& detail = {})
{
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.constData());
    std::abort();
}

void require(bool ok, const char* what, const QByteArray& detail = {})
{
    if (!ok)
        fail(what, detail);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

QByteArray asciiTrimmed(QByteArray v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isSpace(v[b]))
        ++b;
    while (e > b && isSpace(v[e - 1]))
        --e;
    return v.mid(b, e - b);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// The file's lines, each with its own line end (LF, CRLF or a lone CR).
std::vector<QByteArray> linesOf(const QByteArray& f)
{
    std::vector<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < f.size()) {
        qsizetype i = pos;
        while (i < f.size() && f[i] != '\n' && f[i] != '\r')
            ++i;
        if (i < f.size())
            i += (f[i] == '\r' && i + 1 < f.size() && f[i + 1] == '\n') ? 2 : 1;
        lines.push_back(f.mid(pos, i - pos));
        pos = i;
    }
    return lines;
}

QByteArray lineEnd(const QByteArray& line)
{
    if (line.endsWith("\r\n"))
        return "\r\n";
    if (line.endsWith('\n') || line.endsWith('\r'))
        return line.right(1);
    return {};
}

QByteArray withoutEnd(const QByteArray& line)
{
    return line.left(line.size() - lineEnd(line).size());
}

// The line end new lines get: the first line's, LF for a file without one.
QByteArray styleOf(const std::vector<QByteArray>& lines)
{
    const QByteArray e = lines.empty() ? QByteArray() : lineEnd(lines.front());
    return e.isEmpty() ? QByteArray("\n") : e;
}

// Old and new file differ only in the line the write owns: that line replaced in
// place with its line end kept, or one key line inserted, or a header and a key
// line appended at the end (the last line then given a line end if it had none).
void checkOnlyOwnedLineChanged(QByteArray before, QByteArray after, const QByteArray& section,
                               const QByteArray& key, const QByteArray& value)
{
    if (before == after)
        return;
    if (before.startsWith(Bom)) {
        require(after.startsWith(Bom), "byte-order mark lost", after);
        before.remove(0, Bom.size());
        after.remove(0, Bom.size());
    }
    const std::vector<QByteArray> o = linesOf(before), n = linesOf(after);
    const QByteArray eol = styleOf(o);
    const QByteArray keyLine = key + '=' + value;
    const QByteArray header = '[' + section + ']';

    size_t p = 0;
    while (p < o.size() && p < n.size() && o[p] == n[p])
        ++p;
    size_t s = 0;
    while (s < o.size() - p && s < n.size() - p && o[o.size() - 1 - s] == n[n.size() - 1 - s])
        ++s;
    const std::vector<QByteArray> om(o.begin() + p, o.end() - s), nm(n.begin() + p, n.end() - s);
    const QByteArray detail = "section " + section + " key " + key +
                              "\nbefore: " + escaped(before) + "\nafter:  " + escaped(after);
    const auto require = [&](bool ok, const char* what, const QByteArray&) {
        if (!ok)
            fail(what, detail);
    };

    if (om.size() == 1 && nm.size() == 1) {
        // Replaced in place: the old line held the key, and keeps all of it up to
        // its value (the key's spelling, the white space around "=").
        const QByteArray text = asciiTrimmed(withoutEnd(om[0]));
        const qsizetype eq = text.indexOf('=');
        require(eq >= 0 && sameName(asciiTrimmed(text.left(eq)), key),
                "a line that is not the key's changed", om[0]);
        QByteArray kept = withoutEnd(om[0]);
        while (!kept.isEmpty() && isSpace(kept.back()))
            kept.chop(1);
        qsizetype v = kept.indexOf('=') + 1;
        while (v < kept.size() && isSpace(kept[v]) && !(value.size() && isSpace(value[0])))
            ++v;
        require(nm[0] == kept.left(v) + value + lineEnd(om[0]), "key line not written in place",
                nm[0]);
        return;
    }
    std::vector<QByteArray> added = nm;
    if (!om.empty()) {
        // Only the unterminated last line may change, by gaining a line end.
        require(om.size() == 1 && s == 0 && lineEnd(om[0]).isEmpty() && !nm.empty() &&
                    nm[0] == om[0] + eol,
                "lines the write does not own changed", om[0]);
        added.erase(added.begin());
    }
    if (added.size() == 1) {
        // A key line inserted after a line ends as that line does.
        const QByteArray prev = !om.empty() ? eol : p > 0 ? lineEnd(n[p - 1]) : QByteArray();
        require(added[0] == keyLine + (prev.isEmpty() ? eol : prev),
                "inserted line is not the key line", added[0]);
        return;
    }
    require(added.size() == 2 && s == 0 && added[0] == header + eol && added[1] == keyLine + eol,
            "new section not appended as header and key line", after);
}

QByteArray unquoted(const QByteArray& written);

// What a read gives back for a written value: at most MaxValueLength characters
// of it, without splitting a surrogate pair.
void checkReadBack(const QString& got, const QString& full)
{
    const qsizetype max = TIniFile::MaxValueLength;
    require(got.size() <= max, "read longer than the limit");
    require(full.startsWith(got), "read is not the written value", got.toUtf8());
    if (full.size() <= max)
        require(got.size() == full.size(), "read cut short", got.toUtf8());
    else
        require(got.size() == max || (got.size() == max - 1 && full[max - 1].isHighSurrogate()),
                "long value cut at the wrong place", got.toUtf8());
}

QByteArray fileBytes(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        fail("file cannot be read back");
    return f.readAll();
}

enum class NameOf
{
    Section,
    Key
};

// A name the file can hold: one line, trimmed; a key also has no "=" and does not
// start as a comment or a section header does.
QByteArray usableName(QByteArray name, NameOf what)
{
    name = QString::fromUtf8(name).toUtf8();
    name.replace('\r', "").replace('\n', "");
    if (what == NameOf::Key) {
        name.replace('=', "");
        while (!name.isEmpty() && (name.front() == ';' || name.front() == '['))
            name.remove(0, 1);
    }
    name = asciiTrimmed(name);
    // Trimming can expose a leading ";" or "[" again.
    if (what == NameOf::Key && !name.isEmpty() && (name.front() == ';' || name.front() == '['))
        return usableName(name, what);
    return name;
}

class Fixture
{
public:
    Fixture()
    {
        // Refused writes are part of the run; their warnings are not news.
        QLoggingCategory::setFilterRules(QStringLiteral("tolvo.file.warning=false"));
        const QString base = QDir("/dev/shm").exists() ? "/dev/shm" : QDir::tempPath();
        dir_ = new QTemporaryDir(base + "/tolvo-fuzz-XXXXXX");
        if (!dir_->isValid())
            fail("no temporary folder");
        path_ = QFile::encodeName(dir_->filePath("Tolvo.ini"));
    }
    const QByteArray& path() const { return path_; }

private:
    QTemporaryDir* dir_; // lives until the process ends
    QByteArray path_;
};

QByteArray unquoted(const QByteArray& written)
{
    QByteArray v = asciiTrimmed(written);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QByteArray lowered(const QByteArray& name)
{
    QByteArray out = name;
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// One input's run. The first write goes through the service and its file; the
// rest use the same text operations in memory, which is far faster; at the end
// every key written and every name read is read through the service again, and
// all the writes are made again through the service as one update.
class Session
{
public:
    Session(const QByteArray& path, const QByteArray& file)
        : ini_(path), original_(file), text_(IniText::FromFile(file))
    {
        require(IniText::ToFile(text_) == file, "the file's text does not give its bytes back",
                escaped(file));
        store(file);
    }

    void write(const QByteArray& section, const QByteArray& key, const QString& value)
    {
        const QString s = QString::fromUtf8(section), k = QString::fromUtf8(key);
        const QByteArray bytes = value.toUtf8();
        if (bytes.contains('\n') || bytes.contains('\r')) {
            require(!ini_.WriteString(s, k, value), "value with a line break written");
            require(fileBytes(ini_.Path()) == fileNow_, "refused write changed the file");
            return;
        }
        const QByteArray before = text_.Text;
        // A value that already reads as the one written keeps its bytes.
        const std::optional<QByteArray> old = IniText::Read(before, section, key);
        const bool same = old && IniText::DecodeValue(*old) == value;
        const QByteArray after = same ? before : IniText::Write(before, section, key, bytes);
        if (!usedFile_) {
            usedFile_ = true;
            const QByteArray expected = fileOf(after);
            require(ini_.WriteString(s, k, value), "write failed");
            require(fileBytes(ini_.Path()) == expected, "the file differs from the text written",
                    escaped(fileBytes(ini_.Path())) + "\nexpected: " + escaped(expected));
            require(ini_.WriteString(s, k, value), "second write failed");
            require(fileBytes(ini_.Path()) == expected,
                    "writing the same value twice changed the file");
            fileNow_ = expected;
        }
        checkOnlyOwnedLineChanged(before, after, section, key, same ? QByteArray() : bytes);
        const std::optional<QByteArray> raw = IniText::Read(after, section, key);
        require(raw && (same ? *raw == *old : *raw == unquoted(bytes)),
                "written key reads back otherwise", after);
        require(IniText::Write(after, section, key, bytes) == after || same,
                "writing the same value twice changed the file", after);
        text_.Text = after;
        written_[lowered(section) + '\0' + lowered(key)] = {
            s, k, same ? value : QString::fromUtf8(unquoted(bytes))};
        writes_.push_back({s, k, value});
    }

    void read(const QString& section, const QString& key)
    {
        (void)IniText::Read(text_.Text, section.toUtf8(), key.toUtf8());
        reads_.push_back({section, key});
    }

    void finish()
    {
        // All the writes as one update leave what they left one by one.
        store(original_);
        ini_.BeginUpdate();
        for (const Write& w : writes_)
            require(ini_.WriteString(w.section, w.key, w.value), "kept write refused");
        require(ini_.UpdateFile(), "update failed");
        const QByteArray expected = fileOf(text_.Text);
        require(fileBytes(ini_.Path()) == expected, "one update differs from the writes in turn",
                escaped(fileBytes(ini_.Path())) + "\nexpected: " + escaped(expected));

        store(expected);
        for (const auto& [name, w] : written_)
            checkReadBack(ini_.ReadString(w.section, w.key, "\x01"), w.value);
        for (const auto& [section, key] : reads_) {
            const QString got = ini_.ReadString(section, key, QString(2000, u'd'));
            require(got.size() <= TIniFile::MaxValueLength, "read longer than the limit");
            (void)ini_.ReadInteger(section, key, 7);
        }
    }

private:
    struct Written
    {
        QString section, key;
        QString value; // what a read gives, before the cut to MaxValueLength
    };
    struct Write
    {
        QString section, key, value;
    };

    QByteArray fileOf(const QByteArray& text) const
    {
        IniText::TFileText file = text_;
        file.Text = text;
        return IniText::ToFile(file);
    }

    void store(const QByteArray& bytes)
    {
        QFile f(QFile::decodeName(ini_.Path()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail("cannot set up the file");
        fileNow_ = bytes;
    }

    TIniFile ini_;
    QByteArray original_, fileNow_;
    IniText::TFileText text_;
    bool usedFile_ = false;
    std::map<QByteArray, Written> written_;
    std::vector<Write> writes_;
    std::vector<std::pair<QString, QString>> reads_;
};

const char* const Sections[] = {"Properties", "Application", "PROPERTIES", "properties"};
// The settings' own keys, as their table has them, and one in another letter case.
const std::vector<QByteArray>& keyNames()
{
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> out;
        for (const TSettingKeyText& k : SettingKeyTexts())
            out.push_back(k.Name.toUtf8());
        out.push_back("maincolor");
        return out;
    }();
    return names;
}

// The writes of a save, in the table's order, with a few values other than the
// defaults.
void saveSequence(Session& ini)
{
    const std::map<QString, QString> values = {
        {"MainColor", "255"}, {"Top", "-5"}, {"SaveOnExit", "1"}};
    for (const TSettingKeyText& k : SettingKeyTexts()) {
        const auto other = values.find(k.Name);
        ini.write(k.Section.toUtf8(), k.Name.toUtf8(),
                  other == values.end() ? k.Default : other->second);
    }
    for (const QByteArray& key : keyNames())
        ini.read("Properties", QString::fromUtf8(key));
}

QByteArray pickName(FuzzedDataProvider& ops, NameOf what, const char* const* names, size_t count)
{
    const size_t i = ops.ConsumeIntegralInRange<size_t>(0, count);
    if (i < count)
        return names[i];
    const std::string raw = ops.ConsumeRandomLengthString(40);
    return usableName(QByteArray(raw.data(), qsizetype(raw.size())), what);
}

void runOps(Session& ini, FuzzedDataProvider& ops)
{
    for (int n = 0; n < 8 && ops.remaining_bytes() > 0; ++n) {
        switch (ops.ConsumeIntegralInRange(0, 2)) {
        case 0: { // read anything, even names no write could make
            const std::string s = ops.ConsumeRandomLengthString(40);
            const std::string k = ops.ConsumeRandomLengthString(40);
            ini.read(QString::fromStdString(s), QString::fromStdString(k));
            break;
        }
        case 1:
        case 2: {
            QByteArray section = pickName(ops, NameOf::Section, Sections, std::size(Sections));
            std::vector<const char*> keys;
            for (const QByteArray& k : keyNames())
                keys.push_back(k.constData());
            const QByteArray key = pickName(ops, NameOf::Key, keys.data(), keys.size());
            if (ops.ConsumeBool()) // most likely a section the file lacks
                section += "-new";
            const std::string raw = ops.ConsumeRandomLengthString(200);
            QString value = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            value = value.repeated(ops.ConsumeIntegralInRange(1, 12));
            ini.write(section, key, value);
            break;
        }
        }
    }
}

// A file marked as an encoding the clock cannot write back: every read gives its
// default, and every write, one by one or as one update, is refused and leaves the
// file byte for byte.
void foreignFile(const QByteArray& path, const QByteArray& file)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
        fail("cannot set up the file");
    f.close();
    require(IniText::FromFile(file).Text.isEmpty(), "a foreign file gives text", escaped(file));
    TIniFile ini(path);
    for (const QByteArray& key : keyNames())
        require(ini.ReadString("Properties", QString::fromUtf8(key), "\x01") == "\x01",
                "a foreign file gives a value", escaped(file));
    require(!ini.WriteString("Properties", "MainColor", "255"), "a foreign file written");
    ini.BeginUpdate();
    require(ini.WriteString("Properties", "Top", "5"), "kept write refused");
    require(!ini.UpdateFile(), "a foreign file updated");
    require(fileBytes(path) == file, "a refused write changed a foreign file", escaped(file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(OpsMarker);
    const QByteArray file = cut < 0 ? input : input.left(cut);
    if (IniText::FromFile(file).Form == IniText::TFileText::Encoding::Foreign) {
        foreignFile(fixture.path(), file);
        return 0;
    }
    Session ini(fixture.path(), file);
    if (cut < 0) {
        saveSequence(ini);
    } else {
        const QByteArray opBytes = input.mid(cut + OpsMarker.size());
        FuzzedDataProvider ops(reinterpret_cast<const uint8_t*>(opBytes.constData()),
                               size_t(opBytes.size()));
        runOps(ini, ops);
    }
    ini.finish();
    return 0;
}
