// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <climits>

namespace {

QByteArray readSource(const char* path)
{
    QFile file(QStringLiteral(TOLVO_SOURCE_DIR "/") + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// How both documents write a key's range: "1 or more, drawn at the default and
// kept", "20 to 100, clamped", "at most 9, clamped".
QString rangeText(const TSettingRange& r)
{
    QString bounds;
    if (r.Min != INT_MIN && r.Max != INT_MAX)
        bounds = QStringLiteral("%1 to %2").arg(r.Min).arg(r.Max);
    else if (r.Min != INT_MIN)
        bounds = QStringLiteral("%1 or more").arg(r.Min);
    else
        bounds = QStringLiteral("at most %1").arg(r.Max);
    return bounds + (r.Outside == TOutside::Clamp
                         ? QStringLiteral(", clamped")
                         : QStringLiteral(", drawn at the default and kept"));
}

// What a document says of one key.
struct Entry
{
    QString section;
    QString name;
    QString defaultText;
    QString range; // empty: none
};

// Where a document and the table of keys part: each key of the table once, in
// its section, with its default and its range, and no key the table lacks.
QStringList mismatches(const QList<Entry>& entries, const QList<TSettingKeyText>& keys)
{
    QStringList out;
    for (const TSettingKeyText& k : keys) {
        QList<Entry> found;
        for (const Entry& e : entries)
            if (e.name == k.Name)
                found.append(e);
        if (found.size() != 1) {
            out << QStringLiteral("%1: listed %2 times").arg(k.Name).arg(found.size());
            continue;
        }
        const Entry& e = found.first();
        if (e.section != k.Section)
            out << QStringLiteral("%1: in [%2], not [%3]").arg(k.Name, e.section, k.Section);
        if (e.defaultText != k.Default)
            out << QStringLiteral("%1: default \"%2\", not \"%3\"")
                       .arg(k.Name, e.defaultText, k.Default);
        const QString range = k.Range ? rangeText(*k.Range) : QString();
        if (!(range.isEmpty() ? e.range.isEmpty() : e.range.startsWith(range)))
            out << QStringLiteral("%1: range \"%2\", not \"%3\"").arg(k.Name, e.range, range);
    }
    for (const Entry& e : entries)
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const TSettingKeyText& k) { return k.Name == e.name; }))
            out << QStringLiteral("%1: not a key of the settings").arg(e.name);
    return out;
}

// The README's table of keys: the rows under the header "| section | key |
// default | range | what |", the default the cell's first `code`.
QList<Entry> readmeEntries(const QByteArray& readme)
{
    QList<Entry> out;
    bool inTable = false;
    for (const QByteArray& raw : readme.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("| section | key | default | range |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("|---")))
            continue;
        if (!line.startsWith('|'))
            break;
        QStringList cells = line.mid(1, line.size() - 2).split('|');
        for (QString& c : cells)
            c = c.trimmed();
        if (cells.size() < 4)
            continue;
        const QRegularExpression code(QStringLiteral("`([^`]*)`"));
        const QString section = code.match(cells[0]).captured(1);
        out.append({section.mid(1, section.size() - 2), code.match(cells[1]).captured(1),
                    code.match(cells[2]).captured(1), QString(cells[3]).remove('`')});
    }
    return out;
}

// The manual page's SETTINGS section: under each ".SS [Section]" an entry
// ".TP", ".B Key", its text, with a line "Default: value." and, for a key with a
// range, "Range: ...".
QList<Entry> manEntries(const QByteArray& page)
{
    QList<Entry> out;
    QString section;
    bool inSettings = false, tag = false, inEntry = false;
    for (const QByteArray& raw : page.split('\n')) {
        QString line = QString::fromUtf8(raw);
        line.replace(QLatin1String("\\-"), QLatin1String("-")).remove(QLatin1String("\\&"));
        if (line.startsWith(QLatin1String(".SH"))) {
            inSettings = line == QLatin1String(".SH SETTINGS");
            inEntry = false;
        } else if (!inSettings) {
            continue;
        } else if (line.startsWith(QLatin1String(".SS "))) {
            section = line.mid(4).trimmed().remove('"');
            section = section.mid(1, section.size() - 2);
            inEntry = false;
        } else if (line == QLatin1String(".TP")) {
            tag = true;
        } else if (tag) {
            tag = false;
            inEntry = true;
            out.append({section, line.section(' ', 1).trimmed(), {}, {}});
        } else if (line.startsWith('.') && !line.startsWith(QLatin1String(".B"))) {
            inEntry = false; // .PP and the like: the text after is no key's
        } else if (inEntry && line.startsWith(QLatin1String("Default: "))) {
            QString value = line.mid(9).trimmed();
            if (value.endsWith('.'))
                value.chop(1);
            out.last().defaultText = value.section(QLatin1String(" ("), 0, 0);
        } else if (inEntry && line.startsWith(QLatin1String("Range: "))) {
            out.last().range = line.mid(7).trimmed();
        }
    }
    return out;
}

enum class Document
{
    Readme,
    ManPage
};

QList<Entry> entriesOf(Document d, const QByteArray& text)
{
    return d == Document::Readme ? readmeEntries(text) : manEntries(text);
}

QByteArray textOf(Document d)
{
    return readSource(d == Document::Readme ? "README.md" : "resources/tolvo.1");
}

} // namespace

Q_DECLARE_METATYPE(Document)

// The README's Settings table and the manual page's SETTINGS section against
// the settings' own table of keys.
class TestSettingsDocs : public QObject
{
    Q_OBJECT
private slots:
    void documentsFollowTheTable_data();
    void documentsFollowTheTable();
    void aDocumentThatPartsIsFound_data();
    void aDocumentThatPartsIsFound();
};

void TestSettingsDocs::documentsFollowTheTable_data()
{
    QTest::addColumn<Document>("document");
    QTest::newRow("README.md") << Document::Readme;
    QTest::newRow("resources/tolvo.1") << Document::ManPage;
}

void TestSettingsDocs::documentsFollowTheTable()
{
    QFETCH(Document, document);
    const QStringList found = mismatches(entriesOf(document, textOf(document)), SettingKeyTexts());
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

// Each document with one fault planted, or the table with a key the documents
// lack (a name no setting will take): the check names the key.
void TestSettingsDocs::aDocumentThatPartsIsFound_data()
{
    QTest::addColumn<Document>("document");
    QTest::addColumn<QByteArray>("from"); // in the real document; empty: a key added to the table
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("named");

    const Document readme = Document::Readme, man = Document::ManPage;
    QTest::newRow("README: a key left out")
        << readme
        << QByteArray(
               "| `[Properties]` | `Width` | `321` | | the window's outer width, likewise |\n")
        << QByteArray() << "Width";
    QTest::newRow("README: another default")
        << readme << QByteArray("| `MainColor` | `16711680` (blue)")
        << QByteArray("| `MainColor` | `255` (blue)") << "MainColor";
    QTest::newRow("README: another range") << readme << QByteArray("`1` or more, drawn")
                                           << QByteArray("`0` or more, drawn") << "MainFontSize";
    QTest::newRow("README: the range left out")
        << readme << QByteArray("`1` or more, drawn at the default and kept") << QByteArray()
        << "MainFontSize";
    QTest::newRow("README: another section")
        << readme << QByteArray("| `[Properties]` | `OnTop` |")
        << QByteArray("| `[Application]` | `OnTop` |") << "OnTop";
    QTest::newRow("README: a key the settings lack")
        << readme << QByteArray("| `[Properties]` | `OnAllDesktops` |")
        << QByteArray("| `[Properties]` | `Minimized` | `0` | | gone |\n"
                      "| `[Properties]` | `OnAllDesktops` |")
        << "Minimized";
    QTest::newRow("README: a new key of the table")
        << readme << QByteArray() << QByteArray() << "NotYetDocumented";
    QTest::newRow("man: a key left out")
        << man << QByteArray(".TP\n.B SaveOnExit\n") << QByteArray(".PP\n") << "SaveOnExit";
    QTest::newRow("man: another default")
        << man << QByteArray("Default: 81.") << QByteArray("Default: 80.") << "Height";
    QTest::newRow("man: a text default cut short")
        << man << QByteArray("Default: 20 October 1997.") << QByteArray("Default: 20 October.")
        << "ReleaseDate";
    QTest::newRow("man: another range")
        << man << QByteArray("Range: 1 or more, drawn at the default and kept.")
        << QByteArray("Range: 1 or more, clamped.") << "MainFontSize";
    QTest::newRow("man: a range the table lacks")
        << man << QByteArray("Default: 1.\n.TP\n.B Left")
        << QByteArray("Default: 1.\nRange: 0 or more, clamped.\n.TP\n.B Left") << "Top";
    QTest::newRow("man: a new key of the table")
        << man << QByteArray() << QByteArray() << "NotYetDocumented";
}

void TestSettingsDocs::aDocumentThatPartsIsFound()
{
    QFETCH(Document, document);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, named);
    QByteArray text = textOf(document);
    QList<TSettingKeyText> keys = SettingKeyTexts();
    if (from.isEmpty()) {
        keys.append({QStringLiteral("Properties"), named, QStringLiteral("100"), true,
                     TSettingRange{20, 100, TOutside::Clamp}});
    } else {
        QVERIFY2(text.count(from) == 1, from.constData());
        text.replace(from, to);
    }
    const QStringList found = mismatches(entriesOf(document, text), keys);
    QVERIFY2(found.size() == 1 && found.first().startsWith(named + ':'),
             qPrintable(found.join('\n')));
}

QTEST_APPLESS_MAIN(TestSettingsDocs)
#include "tst_settingsdocs.moc"
