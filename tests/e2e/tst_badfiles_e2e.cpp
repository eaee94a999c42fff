// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace E2E;

// The real clock on damaged settings files, on paths that are no file, and with
// saves that the file system refuses: it opens, ticks and closes; a refused save
// shows the error box and the clock stays open with the old file whole. Runs in a
// mount namespace of its own where it may, which the clock it starts shares; the
// faults it cannot make there are injected into the clock.
class TestBadFilesE2E : public QObject
{
    Q_OBJECT
private slots:
    void badFile_data();
    void badFile();
    void offEveryScreen_data();
    void offEveryScreen();
    void notAFile_data();
    void notAFile();
    void saveRefused_data();
    void saveRefused();
};

namespace {

template <size_t N> QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

// Pixels of the area that differ from its main colour: the drawn time.
int inkPixels(const QRect& area)
{
    const QColor ground = dominantColor(area);
    const QImage shot = grabScreen().copy(area);
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += shot.pixelColor(x, y) != ground;
    return ink;
}

// The frame's close button where there is a title bar to hold it, else the
// window manager's close, which the button sends too.
void closeByFrame(const Window& w)
{
    const Geometry g = geometry(w.id);
    if (g.frame.width() >= 80 && g.frame.top() >= 0)
        clickCloseButton(w.id);
    else
        closeByWindowManager(w.id);
}

// Waits for the clock's error box (its caption is the clock's own title), presses
// OK and waits for it to go. The box's text is the error's message with its full
// stop, which the unit tests check; a screen reader of its own is beyond these tests.
bool dismissErrorBox(const Clock& clock, const Window& main)
{
    std::optional<Window> box;
    if (!QTest::qWaitFor([&] { return (box = clock.errorBox(main)).has_value(); }, 10000))
        return false;
    activate(box->id);
    if (!waitForActive(*box))
        return false;
    key("Return");
    // Gone from a list that still holds the clock: a list read while the window
    // manager changes it may come back empty.
    if (QTest::qWaitFor([&] { return !clock.errorBox(main) && clock.findWindow("Tolvo Clock"); },
                        10000))
        return true;
    qWarning("after the error box, clock %lld, its window %s, the window manager lists:\n%s",
             clock.pid(), qPrintable(main.id), qPrintable(run("wmctrl", {"-l", "-p"})));
    return false;
}

bool mountAt(const QString& target, const char* source, const char* type, unsigned long flags,
             const char* options)
{
    if (::mount(source, QFile::encodeName(target).constData(), type, flags, options) == 0)
        return true;
    qWarning("mount %s: %s", qPrintable(target), strerror(errno));
    return false;
}

// Unmounts whatever is mounted on the folder when the test ends, passed or not.
class Unmount
{
public:
    explicit Unmount(const QString& folder) : folder_(QFile::encodeName(folder)) {}
    ~Unmount()
    {
        while (::umount2(folder_.constData(), MNT_DETACH) == 0) {
        }
    }

private:
    QByteArray folder_;
};

const QByteArray Saving = "[Properties]\nSaveOnExit=1\n";

} // namespace

void TestBadFilesE2E::badFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("timeShown");
    QTest::addColumn<bool>("ticking"); // the seconds are in view
    QTest::addColumn<QColor>("panel");
    // Byte strings the saved file holds: the first one at its very start.
    QTest::addColumn<QList<QByteArray>>("kept");

    const QColor blue(0, 0, 255), red(255, 0, 0);
    QByteArray noise(20000, '\0');
    QRandomGenerator gen(20000);
    for (char& c : noise)
        c = char(gen.bounded(256));
    QTest::newRow("20 000 random bytes") << noise + "\n" + Saving << true << true << blue
                                         << QList<QByteArray>{noise + "\n[Properties]\n"};
    QTest::newRow("NUL bytes inside values")
        << Saving + raw("MainColor=25\0"
                        "5\nMainFont=Ar\0ial\n[Mine]\nz=\0\n")
        << true << true << blue
        << QList<QByteArray>{Saving, raw("MainFont=Ar\0ial\n"), raw("\n[Mine]\nz=\0\n"),
                             "MainColor=16711680\n"};
    QTest::newRow("one 4 MiB line")
        << Saving + "MainFont=" + QByteArray(4 << 20, 'A') + "\n"
        << true << true << blue
        << QList<QByteArray>{Saving, "MainFont=" + QByteArray(1023, 'A') + "\n"};
    QTest::newRow("CR line ends after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Properties]\rSaveOnExit=1\r; note\r") << true << true << blue
        << QList<QByteArray>{"\xEF\xBB\xBF[Properties]\rSaveOnExit=1\r; note\r",
                             "\r[Application]\rProgramName=Tolvo.exe\r"};
    QTest::newRow("CRLF line ends")
        << QByteArray("[Properties]\r\nSaveOnExit=1\r\n[Mine]\r\nx=1\r\n") << true << true << blue
        << QList<QByteArray>{"[Properties]\r\nSaveOnExit=1\r\n", "[Mine]\r\nx=1\r\n",
                             "\r\nWidth=321\r\n"};
    QTest::newRow("duplicate [PROPERTIES]")
        << Saving + "MainColor=255\n[PROPERTIES]\nMainColor=65280\nTop=9\n"
        << true << true << red
        << QList<QByteArray>{Saving + "MainColor=255\n",
                             "\n[PROPERTIES]\nMainColor=65280\nTop=9\n"};
    const QByteArray foreign("; caf\xE9\n[Foreign]\nName=Caf\xE9 \xFF\xFE\xC3\x28\n");
    QTest::newRow("Latin-1 and invalid UTF-8 in a foreign line")
        << foreign + Saving << true << true << blue << QList<QByteArray>{foreign + Saving};
    QTest::newRow("MainColor=99999999999")
        << Saving + "MainColor=99999999999\n"
        << true << true << blue << QList<QByteArray>{Saving, "\nMainColor=16711680\n"};
    QTest::newRow("MainFontSize=-7")
        << Saving + "MainFontSize=-7\n"
        << true << true << blue << QList<QByteArray>{Saving, "\nMainFontSize=-7\n"};
    // Drawn at the largest size that can be drawn: the window shows a small part of
    // the text, which at some seconds is only the gap between two figures.
    QTest::newRow("MainFontSize=100000")
        << Saving + "MainFontSize=100000\n"
        << false << false << blue << QList<QByteArray>{Saving, "\nMainFontSize=100000\n"};
    // A window with no room inside shows its frame only.
    QTest::newRow("Width=0") << Saving + "Width=0\n"
                             << false << false << blue
                             << QList<QByteArray>{Saving, "\nHeight=81\n"};
    QTest::newRow("Height=-50") << Saving + "Height=-50\n"
                                << false << false << blue
                                << QList<QByteArray>{Saving, "\nWidth=321\n"};
    // Wholly above the screen: it opens in the middle of the screen, and that place
    // is saved.
    const QRect middle = centred(QSize(321, 81));
    QTest::newRow("Top=-100000") << Saving + "Top=-100000\n"
                                 << true << true << blue
                                 << QList<QByteArray>{
                                        Saving, "\nHeight=81\n",
                                        "\nTop=" + QByteArray::number(middle.top()) + "\n",
                                        "\nLeft=" + QByteArray::number(middle.left()) + "\n"};
}

void TestBadFilesE2E::badFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, timeShown);
    QFETCH(bool, ticking);
    QFETCH(QColor, panel);
    QFETCH(QList<QByteArray>, kept);
    TempConfig config;
    config.writeIni(file);

    Clock clock(config.folder());
    const auto w = clock.open(20000);
    QVERIFY2(w, "no clock window");
    QVERIFY(geometry(w->id).client.width() >= 1 && geometry(w->id).client.height() >= 1);
    if (timeShown) {
        E2E_TRY_COMPARE(dominantColor(panelInside(*w)), panel);
        E2E_TRY_VERIFY(inkPixels(panelInside(*w)), v > 0);
    }
    if (ticking) {
        const QImage first = grabScreen().copy(panelInside(*w));
        E2E_TRY_VERIFY_WITH_TIMEOUT(grabScreen().copy(panelInside(*w)), v != first, 3000);
    }

    closeByFrame(*w);
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    const QByteArray saved = config.readIni();
    QVERIFY2(saved.startsWith(kept.first()), saved.left(200).constData());
    for (const QByteArray& part : kept)
        QVERIFY2(saved.contains(part), part.left(80).constData());
    QVERIFY(saved.contains("ProgramName=Tolvo.exe"));
    QVERIFY(!saved.contains(QByteArray(1024, 'A')));
    QCOMPARE(FileFaults::entries(config.folder()), QStringList({"Tolvo.ini", "Tolvo.ini.lock"}));
}

void TestBadFilesE2E::offEveryScreen_data()
{
    QTest::addColumn<QByteArray>("place");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QByteArray>>("saved"); // lines the next save writes
    // Placed from the screen the test is given: off it, the frame stands in its middle.
    const auto lines = [](const QRect& r) {
        return QList<QByteArray>{"\nLeft=" + QByteArray::number(r.left()) + "\n",
                                 "\nTop=" + QByteArray::number(r.top()) + "\n",
                                 "\nWidth=" + QByteArray::number(r.width()) + "\n",
                                 "\nHeight=" + QByteArray::number(r.height()) + "\n"};
    };
    const QRect screen = screenRect();
    const QRect middle = centred(QSize(321, 81));
    QTest::newRow("above the screen") << QByteArray("Top=-100000\n") << middle << lines(middle);
    const QRect larger = centred(QSize(400, 100));
    QTest::newRow("right of it, larger")
        << QByteArray("Left=100000\nTop=5\nWidth=400\nHeight=100\n") << larger << lines(larger);
    // Its top-right part on the screen's bottom-left corner.
    const QRect partly(-200, screen.bottom() - 123, 321, 81);
    QTest::newRow("partly on it stays")
        << QStringLiteral("Left=%1\nTop=%2\n").arg(partly.left()).arg(partly.top()).toLatin1()
        << partly << lines(partly);
}

// Where the clock opens from a stored place, as the window manager shows its frame,
// and the place its next save writes.
void TestBadFilesE2E::offEveryScreen()
{
    QFETCH(QByteArray, place);
    QFETCH(QRect, frame);
    QFETCH(QList<QByteArray>, saved);
    TempConfig config;
    config.writeIni(Saving + place);
    Clock clock(config.folder());
    const auto w = clock.open(2000);
    QVERIFY2(w, "no clock window within 2 s");
    E2E_TRY_COMPARE(geometry(w->id).frame, frame);
    closeByWindowManager(w->id);
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    const QByteArray file = config.readIni();
    for (const QByteArray& line : saved)
        QVERIFY2(file.contains(line), file.constData());
}

void TestBadFilesE2E::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("dangling symbolic link into a missing folder") << "dangling";
    QTest::newRow("folder is a regular file") << "folder file";
}

// Started on such a path the clock opens with the defaults; when the file turns
// into one while it runs, the save on closing is refused and the clock stays open.
void TestBadFilesE2E::notAFile()
{
    QFETCH(QString, kind);
    TempConfig config;
    const QString folder = config.folder() + "/cfg";
    const QString ini = folder + "/Tolvo.ini";
    QVERIFY(QDir().mkdir(folder));
    const auto removeIni = [&] {
        return QFileInfo(ini).isDir() && !QFileInfo(ini).isSymLink() ? QDir(ini).removeRecursively()
                                                                     : QFile::remove(ini);
    };
    // Puts the bad path in place, replacing what is there.
    const auto spoil = [&] {
        if (kind == "folder file") {
            QFile f(folder);
            return QDir(folder).removeRecursively() && f.open(QIODevice::WriteOnly);
        }
        if (QFileInfo(ini).exists() || QFileInfo(ini).isSymLink())
            removeIni();
        if (kind == "directory")
            return QDir().mkdir(ini);
        if (kind == "fifo")
            return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0;
        return QFile::link(folder + "/gone/gone.ini", ini);
    };
    // Takes it away again, leaving an empty folder.
    const auto mend = [&] {
        if (kind == "folder file")
            return QFile::remove(folder) && QDir().mkdir(folder);
        return removeIni();
    };

    QVERIFY(spoil());
    {
        // A clock that blocked on the FIFO would show no window.
        Clock clock(folder);
        const auto w = clock.open(20000);
        QVERIFY2(w, "no clock window");
        E2E_TRY_COMPARE(geometry(w->id).frame, QRect(1, 1, 321, 81));
        E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(0, 0, 255));
        closeByFrame(*w);
        QVERIFY(clock.waitForExit(5000));
    }
    QVERIFY(mend());

    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Saving);
    }
    Clock clock(folder);
    const auto w = clock.open(20000);
    QVERIFY(w);
    E2E_TRY_VERIFY(geometry(w->id).frame, v.width() > 0);
    QVERIFY(spoil());
    closeByFrame(*w);
    QVERIFY(dismissErrorBox(clock, *w));
    QVERIFY(clock.isRunning());
    if (kind == "dangling")
        QVERIFY(!QFileInfo::exists(folder + "/gone"));

    QVERIFY(mend());
    closeByFrame(*w);
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
}

void TestBadFilesE2E::saveRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("immutable file") << "immutable file";
    QTest::newRow("immutable folder") << "immutable folder";
    QTest::newRow("read-only file system") << "read-only";
    QTest::newRow("read-only file (mode 0444)") << "read-only file";
    QTest::newRow("missing folder (created)") << "missing";
}

void TestBadFilesE2E::saveRefused()
{
    using FileFaults::Fault;
    QFETCH(QString, fault);
    TempConfig config;
    const QString folder = config.folder() + "/cfg";
    QVERIFY(QDir().mkdir(folder));
    // A small file system of the test's own, so that it can be filled and flagged.
    const Unmount unmount(folder);
    const bool ownFileSystem = FileFaults::canMount();
    if (ownFileSystem)
        QVERIFY(mountAt(folder, "tmpfs", "tmpfs", 0, "size=256k"));
    const QByteArray old = "; mine\n" + Saving + "MainColor=255\n";
    {
        QFile f(folder + "/Tolvo.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const Fault kind = fault == "full"               ? Fault::FullDisk
                       : fault == "immutable file"   ? Fault::ImmutableFile
                       : fault == "immutable folder" ? Fault::ImmutableFolder
                                                     : Fault::ReadOnly;
    Clock clock(folder);
    FileFaults::Injector injector;
    const bool byMode = fault == "read-only file";
    if (fault != "missing" && !byMode &&
        FileFaults::Refusal::needsInjector(kind, folder, ownFileSystem))
        injector.addTo(clock.environment());
    const auto w = clock.open(20000);
    QVERIFY(w);
    E2E_TRY_COMPARE(dominantColor(panelInside(*w)), QColor(255, 0, 0));

    if (fault == "missing") {
        if (ownFileSystem)
            QCOMPARE(::umount2(QFile::encodeName(folder).constData(), MNT_DETACH), 0);
        QVERIFY(QDir(folder).removeRecursively());
        closeByFrame(*w);
        QVERIFY(clock.waitForExit(5000));
        QCOMPARE(clock.exitCode(), 0);
        QFile f(folder + "/Tolvo.ini");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QVERIFY(saved.startsWith("[Application]\nProgramName=Tolvo.exe\n"));
        QVERIFY(saved.contains("\n[Properties]\nMainColor=255\n"));
        QVERIFY(saved.contains("\nSaveOnExit=1\n"));
        return;
    }
    // A file without a write bit is refused to every user, root too.
    const QByteArray ini = QFile::encodeName(folder + "/Tolvo.ini");
    std::optional<FileFaults::Refusal> refusal;
    if (byMode) {
        QCOMPARE(::chmod(ini.constData(), 0444), 0);
    } else {
        refusal.emplace(kind, folder, ownFileSystem, injector);
        if (refusal->means().isEmpty())
            QSKIP("no means to make this fault here");
        qInfo("made by %s", qPrintable(refusal->means()));
        QVERIFY(refusal->ok());
    }
    const QStringList before = FileFaults::entries(folder);

    closeByFrame(*w);
    QVERIFY(dismissErrorBox(clock, *w));
    QVERIFY(clock.isRunning());
    QVERIFY(clock.findWindow("Tolvo Clock"));
    QFile f(folder + "/Tolvo.ini");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    f.close();
    // The failed save may have made the lock file "Tolvo.ini.lock"; it stays on
    // purpose and is no temporary file. Nothing else is new.
    QStringList after = FileFaults::entries(folder);
    after.removeAll("Tolvo.ini.lock");
    QCOMPARE(after, before);

    QVERIFY(byMode ? ::chmod(ini.constData(), 0644) == 0 : refusal->lift());
    closeByFrame(*w);
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(old));
}

int main(int argc, char** argv)
{
    FileFaults::enterPrivateMountNamespace();
    QApplication app(argc, argv);
    TestBadFilesE2E tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_badfiles_e2e.moc"
