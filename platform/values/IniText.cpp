// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/IniText.h"

#include <vector>

namespace IniText {
namespace {

struct Line
{
    qsizetype begin;   // first byte of the line's text
    qsizetype textEnd; // one past its text, before the line end
    qsizetype end;     // one past its line end
};

enum class Kind
{
    Other,
    Section,
    Key
};

struct Parsed
{
    Kind kind = Kind::Other;
    QByteArrayView name; // section or key name, trimmed
    QByteArrayView value;
};

// White space is what QByteArrayView::trimmed takes: space, \t, \n, \v, \f and \r.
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

std::vector<Line> splitLines(QByteArrayView file)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    if (file.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    const qsizetype n = file.size();
    while (pos < n) {
        qsizetype i = pos;
        while (i < n && file[i] != '\n' && file[i] != '\r')
            ++i;
        qsizetype end = i;
        if (end < n)
            end += (file[end] == '\r' && end + 1 < n && file[end + 1] == '\n') ? 2 : 1;
        lines.push_back({pos, i, end});
        pos = end;
    }
    return lines;
}

Parsed parse(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    Parsed p;
    if (t.startsWith('[')) {
        const qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            p.kind = Kind::Section;
            p.name = trimmed(t.sliced(1, close - 1));
            return p;
        }
    }
    if (t.startsWith(';'))
        return p;
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimmed(t.first(eq));
    p.value = trimmed(t.sliced(eq + 1));
    return p;
}

QByteArrayView lineText(QByteArrayView file, const Line& l)
{
    return file.sliced(l.begin, l.textEnd - l.begin);
}

// The line end a new line gets: the style of the file's first line, LF for a new file.
QByteArrayView lineEndStyle(QByteArrayView file, const std::vector<Line>& lines)
{
    if (!lines.empty() && lines.front().end > lines.front().textEnd)
        return file.sliced(lines.front().textEnd, lines.front().end - lines.front().textEnd);
    return "\n";
}

// Index of the first line of the first section named section, and one past its last line.
bool findSection(QByteArrayView file, const std::vector<Line>& lines, QByteArrayView section,
                 size_t& header, size_t& stop)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed p = parse(lineText(file, lines[i]));
        if (p.kind == Kind::Section && sameName(p.name, section)) {
            header = i;
            stop = i + 1;
            while (stop < lines.size() && parse(lineText(file, lines[stop])).kind != Kind::Section)
                ++stop;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QByteArray> Read(QByteArrayView file, QByteArrayView section, QByteArrayView key)
{
    const std::vector<Line> lines = splitLines(file);
    size_t header, stop;
    if (!findSection(file, lines, section, header, stop))
        return std::nullopt;
    for (size_t i = header + 1; i < stop; ++i) {
        const Parsed p = parse(lineText(file, lines[i]));
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            QByteArrayView v = p.value;
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.sliced(1, v.size() - 2);
            return v.toByteArray();
        }
    }
    return std::nullopt;
}

QByteArray Write(QByteArrayView file, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value)
{
    const std::vector<Line> lines = splitLines(file);
    const QByteArrayView eol = lineEndStyle(file, lines);
    QByteArray keyLine = key.toByteArray() + '=' + value.toByteArray();

    QByteArray out;
    out.reserve(file.size() + keyLine.size() + section.size() + 8);
    size_t header, stop;
    if (!findSection(file, lines, section, header, stop)) {
        out.append(file);
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r') && !lines.empty())
            out.append(eol);
        out.append('[').append(section).append(']').append(eol);
        out.append(keyLine).append(eol);
        return out;
    }

    for (size_t i = header + 1; i < stop; ++i) {
        const Parsed p = parse(lineText(file, lines[i]));
        if (p.kind == Kind::Key && sameName(p.name, key)) {
            out.append(file.first(lines[i].begin));
            out.append(keyLine);
            out.append(file.sliced(lines[i].textEnd));
            return out;
        }
    }

    // A new key goes after the section's last non-blank line.
    size_t last = header;
    for (size_t i = header + 1; i < stop; ++i)
        if (!trimmed(lineText(file, lines[i])).isEmpty())
            last = i;
    // It ends as that line does: a lone CR from the first line's style could join
    // an LF that follows into one CRLF and swallow the blank line after it.
    const Line& after = lines[last];
    out.append(file.first(after.end));
    if (after.end == after.textEnd)
        out.append(eol);
    const QByteArrayView end =
        after.end > after.textEnd ? file.sliced(after.textEnd, after.end - after.textEnd) : eol;
    out.append(keyLine).append(end);
    out.append(file.sliced(after.end));
    return out;
}

} // namespace IniText
