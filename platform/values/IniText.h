// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// The profile-file format on raw bytes, with no file access. Reading and writing
// here never touch a byte of a line they do not own.
namespace IniText {

// A file's text in the 8-bit form the format works on, and what it takes to give
// the file back its own bytes. A UTF-16 file with a byte-order mark is held as
// UTF-8 (a lone surrogate in the 3-byte form of its code, so that nothing is
// lost). A file that begins with the mark of another encoding (UTF-32, UTF-7,
// GB18030...) is Foreign: no text, and never written back, since its lines could
// not be given back as they came. Any other file is held as its bytes, whatever
// their code page.
struct TFileText
{
    enum class Encoding
    {
        Bytes,
        Utf16LE,
        Utf16BE,
        Foreign
    };
    QByteArray Text;
    Encoding Form = Encoding::Bytes;
    QByteArray OddByte;         // the last byte of a UTF-16 file of odd length
    const char* Name = nullptr; // a Foreign file's encoding, "UTF-32 LE"
};

TFileText FromFile(const QByteArray& file);
// The file's bytes for text, in the form (mark, encoding) the text came from.
// Not for a Foreign file, which has no form to write.
QByteArray ToFile(const TFileText& text);

// The text a value's bytes stand for: UTF-8 when they are valid UTF-8, else
// Windows-1252, the code page of files from older machines.
QString DecodeValue(QByteArrayView value);

// A file parsed once, for any number of reads and writes; Text() gives the file
// with every write made, as if each had been made by Write() below in turn.
class TDocument
{
public:
    explicit TDocument(QByteArray text = {});

    // The value of key in the first section named section (both ASCII
    // case-insensitive), trimmed and with one outer pair of matching quotes
    // removed; nothing when absent. Writes made so far are seen.
    std::optional<QByteArray> Read(QByteArrayView section, QByteArrayView key) const;

    // Sets key to value: its value replaced where it stands (the line keeps the
    // key's spelling and everything before the value), or a line added after the
    // section's last non-blank line, or a new section appended at the end.
    // value must not hold a line break.
    void Write(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    QByteArray Text() const;

private:
    struct Key
    {
        qsizetype nameBegin, nameEnd; // the key as the file spells it
        qsizetype afterEquals;        // just after its "="
        qsizetype valueBegin;         // the value, after the white space that follows "="
        qsizetype valueEnd;           // before the line's trailing white space
        qsizetype textEnd;            // before the line end
        int written = -1;             // index into written_ once a write replaced it
    };
    struct AddedKey
    {
        QByteArray name, value;
    };
    struct Section
    {
        qsizetype nameBegin, nameEnd;
        qsizetype lastTextEnd, lastEnd; // the last non-blank line: its text's end, its end
        size_t firstKey, endKey;        // its keys in keys_
        std::vector<AddedKey> added;
    };
    struct NewSection
    {
        QByteArray name;
        std::vector<AddedKey> keys;
    };

    QByteArrayView slice(qsizetype begin, qsizetype end) const;
    static AddedKey* findAdded(std::vector<AddedKey>& keys, QByteArrayView key);

    QByteArray text_;
    bool hasLines_ = false;
    QByteArray eol_; // the line end new lines get
    std::vector<Section> sections_;
    std::vector<Key> keys_;
    std::vector<QByteArray> written_;
    std::vector<NewSection> newSections_;
};

// One read of a file's text, parsing it for that read alone.
std::optional<QByteArray> Read(QByteArrayView file, QByteArrayView section, QByteArrayView key);

// The file's text with key set to value, as TDocument::Write makes it.
QByteArray Write(QByteArrayView file, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value);

} // namespace IniText
