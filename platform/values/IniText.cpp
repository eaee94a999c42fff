// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/IniText.h"

#include <QStringDecoder>

#include <cstring>

namespace IniText {
namespace {

// Reads and edits INI text as raw bytes, so that what no write touches keeps its bytes. FromFile
// turns UTF-16 with a mark into UTF-8 and ToFile turns it back. The TDocument constructor makes
// one pass over the text and records sections and keys as offsets into it; the text itself then
// stays as it is, which keeps the offsets valid. Write notes new values and lines beside it, Read
// consults both, and Text() merges them into a new array. The free Read and Write do the same on a
// document parsed for one call.
const QByteArrayView Utf8Bom("\xEF\xBB\xBF");

// White space is what QByteArrayView::trimmed takes: space, \t, \n, \v, \f and \r.
bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmed(QByteArrayView v)
{
    return v.trimmed();
}

// Names match without regard to the case of ASCII letters; other bytes, those of
// UTF-8 or Latin-1 letters too, match only themselves.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray unquoted(QByteArrayView v)
{
    // The size test keeps a lone quote from pairing with itself. Only the outer pair goes: ""x""
    // becomes "x", still in quotes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toByteArray();
}

// A code unit or code point in UTF-8; a lone surrogate gets the 3-byte form of its
// code, which no UTF-8 text holds, so that it comes back as it was.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC comes out as E2 82 AC: its top 4 bits, then two groups of 6.
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void appendUnit(QByteArray& out, char16_t u, TFileText::Encoding form)
{
    // Any form but Utf16LE is written high byte first, so Bytes must not get here.
    const char hi = char(u >> 8), lo = char(u & 0xFF);
    if (form == TFileText::Encoding::Utf16LE)
        out.append(lo).append(hi);
    else
        out.append(hi).append(lo);
}

// Windows-1252 where it differs from Latin-1; its five unused bytes stand for the
// control characters of the same number, as the system of such files reads them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte-order marks of the encodings the clock reads but cannot write back.
// UTF-32 LE's begins as UTF-16 LE's does, so it is looked for first.
struct ForeignMark
{
    QByteArrayView mark;
    const char* name;
};
const ForeignMark ForeignMarks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), "UTF-32 LE"},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), "UTF-32 BE"},
    {"+/v8", "UTF-7"},
    {"+/v9", "UTF-7"},
    {"+/v+", "UTF-7"},
    {"+/v/", "UTF-7"},
    {"\xF7\x64\x4C", "UTF-1"},
    {"\xDD\x73\x66\x73", "UTF-EBCDIC"},
    {"\x0E\xFE\xFF", "SCSU"},
    {"\xFB\xEE\x28", "BOCU-1"},
    {"\x84\x31\x95\x33", "GB18030"},
};

} // namespace

TFileText FromFile(const QByteArray& file)
{
    TFileText text;
    for (const ForeignMark& f : ForeignMarks) {
        if (file.startsWith(f.mark)) {
            text.Form = TFileText::Encoding::Foreign;
            text.Name = f.name;
            return text;
        }
    }
    const auto byte = [&](qsizetype i) { return uchar(file[i]); };
    if (file.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE)
        text.Form = TFileText::Encoding::Utf16LE;
    else if (file.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF)
        text.Form = TFileText::Encoding::Utf16BE;
    else {
        text.Text = file;
        return text;
    }
    const bool le = text.Form == TFileText::Encoding::Utf16LE;
    const qsizetype units = (file.size() - 2) / 2;
    const auto unit = [&](qsizetype i) -> char16_t {
        const qsizetype at = 2 + 2 * i;
        return le ? char16_t(byte(at) | byte(at + 1) << 8) : char16_t(byte(at) << 8 | byte(at + 1));
    };
    text.Text.reserve(units + units / 2);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (QChar::isHighSurrogate(u) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1))) {
            appendUtf8(text.Text, QChar::surrogateToUcs4(u, unit(i + 1)));
            ++i;
        } else {
            appendUtf8(text.Text, u);
        }
    }
    if ((file.size() - 2) % 2)
        text.OddByte = file.right(1);
    return text;
}

QByteArray ToFile(const TFileText& text)
{
    if (text.Form == TFileText::Encoding::Bytes || text.Form == TFileText::Encoding::Foreign)
        return text.Text;
    const QByteArray& t = text.Text;
    QByteArray out;
    out.reserve(2 + 2 * t.size() + text.OddByte.size());
    appendUnit(out, 0xFEFF, text.Form);
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = uchar(t[i]);
        const int more = b < 0x80             ? 0
                         : (b & 0xE0) == 0xC0 ? 1
                         : (b & 0xF0) == 0xE0 ? 2
                         : (b & 0xF8) == 0xF0 ? 3
                                              : -1;
        bool whole = more >= 0 && i + more < n;
        char32_t c = more == 0 ? b : more == 1 ? b & 0x1F : more == 2 ? b & 0x0F : b & 0x07;
        for (int k = 1; whole && k <= more; ++k) {
            const uchar cont = uchar(t[i + k]);
            whole = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        // Only a value the program wrote can bring text of its own, and that is
        // always UTF-8; anything else here becomes a replacement character.
        if (!whole || c > 0x10FFFF) {
            appendUnit(out, 0xFFFD, text.Form);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            appendUnit(out, QChar::highSurrogate(c), text.Form);
            appendUnit(out, QChar::lowSurrogate(c), text.Form);
        } else {
            appendUnit(out, char16_t(c), text.Form);
        }
        i += more + 1;
    }
    out.append(text.OddByte);
    return out;
}

QString DecodeValue(QByteArrayView value)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call; ConvertInitialBom keeps a leading U+FEFF in the text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    QString text = utf8(value);
    if (!utf8.hasError())
        return text;
    // Windows-1252 has one character per byte, so this size is exact. Byte 0x80 takes entry 0,
    // U+20AC.
    text.resize(value.size());
    QChar* out = text.data();
    for (const char c : value) {
        const uchar b = uchar(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

TDocument::TDocument(QByteArray text) : text_(std::move(text)), eol_("\n")
{
    const char* d = text_.constData();
    const qsizetype n = text_.size();
    // A UTF-8 mark is stepped over so that a section header on the first line is seen to start
    // with "[".
    qsizetype pos = text_.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    hasLines_ = pos < n;
    bool first = true;
    // A section's key range ends where the next section starts or the text ends, so this runs in
    // both places.
    const auto closeSection = [&] {
        if (!sections_.empty())
            sections_.back().endKey = keys_.size();
    };
    while (pos < n) {
        qsizetype textEnd = pos;
        while (textEnd < n && d[textEnd] != '\n' && d[textEnd] != '\r')
            ++textEnd;
        qsizetype end = textEnd;
        // CR, LF and CRLF each end a line. A last line without one keeps end equal to textEnd,
        // which Text() tests for later.
        if (end < n)
            end += (d[end] == '\r' && end + 1 < n && d[end + 1] == '\n') ? 2 : 1;
        if (first) {
            // The first line alone, even a blank one, sets the line end for new lines; "\n" stays
            // if it has none.
            if (end > textEnd)
                eol_ = text_.sliced(textEnd, end - textEnd);
            first = false;
        }
        const qsizetype lineEnd = end;
        qsizetype b = pos, e = textEnd;
        // Moved on before the tests below, since each continue relies on it to reach the next
        // line.
        pos = lineEnd;
        while (b < e && isSpace(d[b]))
            ++b;
        while (e > b && isSpace(d[e - 1]))
            --e;
        // Blank lines leave lastEnd alone, so added keys go above the gap before the next section.
        if (b == e)
            continue;
        if (d[b] == '[') {
            const QByteArrayView inside(d + b + 1, e - b - 1);
            // The last "]" closes the name: "[a]b] x" names "a]b". Without any, the line is
            // treated like other lines, and "[x=1" holds the key "[x".
            const qsizetype close = inside.lastIndexOf(']');
            if (close >= 0) {
                closeSection();
                qsizetype nb = b + 1, ne = b + 1 + close;
                while (nb < ne && isSpace(d[nb]))
                    ++nb;
                while (ne > nb && isSpace(d[ne - 1]))
                    --ne;
                // The header counts as the section's last line for now, so a key added to an empty
                // section lands right under it.
                sections_.push_back({nb, ne, textEnd, lineEnd, keys_.size(), keys_.size(), {}});
                continue;
            }
        }
        // Lines before the first section cannot be read or written as keys, but stay in the text.
        if (sections_.empty())
            continue;
        Section& s = sections_.back();
        // Done before the comment test, so that added keys also follow a comment that closes the
        // section.
        s.lastTextEnd = textEnd;
        s.lastEnd = lineEnd;
        if (d[b] == ';')
            continue;
        // The first "=" splits the line: "a=b=c" is key "a" with value "b=c".
        const void* eq = std::memchr(d + b, '=', e - b);
        if (!eq)
            continue;
        const qsizetype at = static_cast<const char*>(eq) - d;
        qsizetype ke = at;
        while (ke > b && isSpace(d[ke - 1]))
            --ke;
        qsizetype vb = at + 1;
        while (vb < e && isSpace(d[vb]))
            ++vb;
        // For "  k = v  " at offset 0 this stores 2, 3, 5, 6, 7, 9. With an empty value,
        // valueBegin equals valueEnd just after the "=".
        keys_.push_back({b, ke, at + 1, vb, e, textEnd});
    }
    closeSection();
}

QByteArrayView TDocument::slice(qsizetype begin, qsizetype end) const
{
    return QByteArrayView(text_.constData() + begin, end - begin);
}

// The pointer goes stale once a key is added to the vector.
TDocument::AddedKey* TDocument::findAdded(std::vector<AddedKey>& keys, QByteArrayView key)
{
    for (AddedKey& a : keys)
        if (sameName(a.name, key))
            return &a;
    return nullptr;
}

std::optional<QByteArray> TDocument::Read(QByteArrayView section, QByteArrayView key) const
{
    // The first section of the name is the only one seen; a key added to it
    // follows all of its own keys.
    for (const Section& s : sections_) {
        if (!sameName(slice(s.nameBegin, s.nameEnd), section))
            continue;
        for (size_t i = s.firstKey; i < s.endKey; ++i) {
            const Key& k = keys_[i];
            if (sameName(slice(k.nameBegin, k.nameEnd), key))
                return unquoted(k.written < 0 ? slice(k.valueBegin, k.valueEnd)
                                              : trimmed(written_[size_t(k.written)]));
        }
        for (const AddedKey& a : s.added)
            if (sameName(a.name, key))
                return unquoted(trimmed(a.value));
        return std::nullopt;
    }
    // Write adds to this list only when the file has no section of the name, so no name is in
    // both.
    for (const NewSection& s : newSections_) {
        if (!sameName(s.name, section))
            continue;
        for (const AddedKey& a : s.keys)
            if (sameName(a.name, key))
                return unquoted(trimmed(a.value));
        return std::nullopt;
    }
    return std::nullopt;
}

void TDocument::Write(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const auto setIn = [&](std::vector<AddedKey>& keys) {
        if (AddedKey* a = findAdded(keys, key))
            a->value = value.toByteArray();
        else
            keys.push_back({key.toByteArray(), value.toByteArray()});
    };
    for (Section& s : sections_) {
        if (!sameName(slice(s.nameBegin, s.nameEnd), section))
            continue;
        for (size_t i = s.firstKey; i < s.endKey; ++i) {
            Key& k = keys_[i];
            if (!sameName(slice(k.nameBegin, k.nameEnd), key))
                continue;
            // The first write to a key takes a slot in written_ and later ones reuse it, so Text()
            // sees just the last value.
            if (k.written < 0) {
                k.written = int(written_.size());
                written_.push_back(value.toByteArray());
            } else {
                written_[size_t(k.written)] = value.toByteArray();
            }
            // With duplicate keys only the first is changed, the same one Read finds.
            return;
        }
        setIn(s.added);
        return;
    }
    for (NewSection& s : newSections_) {
        if (sameName(s.name, section)) {
            setIn(s.keys);
            return;
        }
    }
    newSections_.push_back({section.toByteArray(), {}});
    setIn(newSections_.back().keys);
}

QByteArray TDocument::Text() const
{
    // Used for the reserve alone; a low estimate would cost a reallocation, not change the result.
    qsizetype extra = 0;
    for (const QByteArray& w : written_)
        extra += w.size();
    for (const Section& s : sections_)
        for (const AddedKey& a : s.added)
            extra += a.name.size() + a.value.size() + 4;
    for (const NewSection& s : newSections_) {
        extra += s.name.size() + 6;
        for (const AddedKey& a : s.keys)
            extra += a.name.size() + a.value.size() + 4;
    }
    QByteArray out;
    out.reserve(text_.size() + extra);
    qsizetype pos = 0;
    // Offsets must not go backwards between calls. Sections, and the keys in them, are stored in
    // file order, which ensures this.
    const auto copyTo = [&](qsizetype to) {
        out.append(slice(pos, to));
        pos = to;
    };
    for (const Section& s : sections_) {
        for (size_t i = s.firstKey; i < s.endKey; ++i) {
            const Key& k = keys_[i];
            if (k.written < 0)
                continue;
            // The white space after "=" stays, unless the value brings its own:
            // writing it again must leave the line as it is.
            const QByteArray& value = written_[size_t(k.written)];
            // Writing " x" over "k = v" copies up to the "=" and gives "k = x"; copying up to the
            // old value would double the space.
            copyTo(!value.isEmpty() && isSpace(value.front()) ? k.afterEquals : k.valueBegin);
            out.append(value);
            // Drops the old value with its trailing white space; the line's own end is copied
            // later.
            pos = k.textEnd;
        }
        if (s.added.empty())
            continue;
        // New keys go after the section's last non-blank line and end as it does:
        // a lone CR from the first line's style could join an LF that follows
        // into one CRLF and swallow the blank line after it.
        copyTo(s.lastEnd);
        const bool ended = s.lastEnd > s.lastTextEnd;
        // The section's last line is the file's last and has no line end, so it needs one before
        // keys can follow.
        if (!ended)
            out.append(eol_);
        const QByteArrayView end = ended ? slice(s.lastTextEnd, s.lastEnd) : QByteArrayView(eol_);
        for (const AddedKey& a : s.added)
            out.append(a.name).append('=').append(a.value).append(end);
    }
    copyTo(text_.size());
    if (newSections_.empty())
        return out;
    // An empty file, or one with only a mark, has no line to close and gets no blank line on top.
    if (hasLines_ && !out.endsWith('\n') && !out.endsWith('\r'))
        out.append(eol_);
    for (const NewSection& s : newSections_) {
        out.append('[').append(s.name).append(']').append(eol_);
        for (const AddedKey& a : s.keys)
            out.append(a.name).append('=').append(a.value).append(eol_);
    }
    return out;
}

std::optional<QByteArray> Read(QByteArrayView file, QByteArrayView section, QByteArrayView key)
{
    // The result is a copy of the bytes, so it outlives this temporary document.
    return TDocument(file.toByteArray()).Read(section, key);
}

QByteArray Write(QByteArrayView file, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value)
{
    TDocument doc(file.toByteArray());
    doc.Write(section, key, value);
    return doc.Text();
}

} // namespace IniText
