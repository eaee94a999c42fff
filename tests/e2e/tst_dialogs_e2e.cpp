// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace E2E;

// The Options and About dialogs of the real program, opened from its menu and
// driven with the keyboard, on an X screen with a window manager.
class TestDialogsE2E : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void optionsSizeFollowsTheScreen_data();
    void optionsSizeFollowsTheScreen();
    void reopensWhereLeft();
    void pickColourWithTheKeyboard();
    void typedPrefixesShowTheErrorBox();
    void tickAndSaveNow();
    void aboutClosesWithEnter();
    void opensCentredToThePixel_data();
    void opensCentredToThePixel();
    void firstFrameIsThePanelsColour();
    void windowIconReadWithoutImagePlugins();
};

namespace {

QString windowManagerName()
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Name: (\\S+)")).match(run("wmctrl", {"-m"}));
    return m.captured(1);
}

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// A connection of the test's own to the X server, beside the clock's.
struct Connection
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : 0;
    }
    qint64 pidOf(xcb_window_t w) const
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return 0;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }
    bool viewable(xcb_window_t w) const
    {
        const Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The window lies wholly inside its frame and the frame inside the screen. The
    // server holds no picture for a part that its parent cuts off: reading one gives
    // black that nobody sees, as while the window manager shrinks the frame before
    // the window in it.
    bool wholeOnScreen(xcb_window_t w) const
    {
        while (w != root()) {
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            if (!tree)
                return false;
            const Reply<xcb_get_geometry_reply_t> inner(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            const Reply<xcb_get_geometry_reply_t> outer(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, tree->parent), nullptr));
            if (!inner || !outer || inner->x < 0 || inner->y < 0 ||
                inner->x + inner->width + 2 * inner->border_width > outer->width ||
                inner->y + inner->height + 2 * inner->border_width > outer->height)
                return false;
            w = tree->parent;
        }
        return true;
    }
};

} // namespace

void TestDialogsE2E::cleanup()
{
    setScreenDpi(96);
}

void TestDialogsE2E::optionsSizeFollowsTheScreen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("options");
    QTest::addColumn<QSize>("about");

    QTest::newRow("96 dpi") << 96 << QSize(340, 166) << QSize(392, 174);
    // The layout's sizes at that density, rounded once.
    QTest::newRow("120 dpi") << 120 << QSize(425, 207) << QSize(490, 217);
    QTest::newRow("144 dpi") << 144 << QSize(510, 248) << QSize(588, 260);
}

void TestDialogsE2E::optionsSizeFollowsTheScreen()
{
    QFETCH(int, dpi);
    QFETCH(QSize, options);
    QFETCH(QSize, about);

    setScreenDpi(dpi);
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);

    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    const Geometry g = geometry(dialog->id);
    QCOMPARE(g.client.size(), options);
    // Centred on the screen at its first showing.
    const QRect screen(QPoint(0, 0), grabScreen().size());
    QVERIFY(g.frame.left() >= 0 && g.frame.top() >= 0);
    QVERIFY2(qAbs(g.frame.center().x() - screen.center().x()) <= 2,
             qPrintable(QString::number(g.frame.center().x())));
    QVERIFY2(qAbs(g.frame.center().y() - screen.center().y()) <= 12,
             qPrintable(QString::number(g.frame.center().y())));
    // A fixed frame: the window manager offers no resizing.
    const QString allowed = run("xprop", {"-id", dialog->id, "_NET_WM_ALLOWED_ACTIONS"});
    QVERIFY(!allowed.contains("RESIZE"));
    QVERIFY(!allowed.contains("MAXIMIZE"));
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));

    const auto aboutBox = clock.openFromMenu(*main, 2, "About");
    QVERIFY(aboutBox);
    QCOMPARE(geometry(aboutBox->id).client.size(), about);
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("About"));
}

void TestDialogsE2E::reopensWhereLeft()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    // Moved by the user, through the window manager.
    run("xdotool", {"windowmove", QString::number(windowNumber(dialog->id)), "100", "120"});
    QTRY_COMPARE(geometry(dialog->id).frame.topLeft(), QPoint(100, 120));
    const QRect left = geometry(dialog->id).frame;
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));

    dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    QTRY_COMPARE(geometry(dialog->id).frame, left);
}

void TestDialogsE2E::pickColourWithTheKeyboard()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 0, 255));
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);

    // From OK, the keyboard order reaches the colour box at the third Tab.
    key("Tab");
    key("Tab");
    key("Tab");
    key("Up");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 255, 0)); // Yellow
    key("Up");
    key("Up");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0)); // Red
    key("Return"); // no default button: the dialog stays, and takes the next key
    key("Down");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 255, 0)); // Lime
    QVERIFY(clock.findWindow("Options"));
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));
    QCOMPARE(dominantColor(panelInside(*main)), QColor(0, 255, 0));
}

void TestDialogsE2E::typedPrefixesShowTheErrorBox()
{
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=255\n");
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0));
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);
    key("Tab");
    key("Tab");
    key("Tab");
    key("ctrl+a");

    // Each letter but the last makes a prefix that names no colour: the error box
    // comes, OK dismisses it, and the next letter goes on into the colour box.
    for (const char* letter : {"B", "l", "u"}) {
        type(letter);
        std::optional<Window> box;
        QTRY_VERIFY((box = clock.errorBox(*main)).has_value());
        QTRY_VERIFY(isActiveWindow(*box));
        QCOMPARE(dominantColor(panelInside(*main)), QColor(255, 0, 0));
        key("Return");
        QTRY_VERIFY(!clock.errorBox(*main));
        QTRY_VERIFY(isActiveWindow(*dialog));
    }
    type("e");
    QTRY_COMPARE(dominantColor(panelInside(*main)), QColor(0, 0, 255));
    // Escape closes the dialog only when no error box stands in front of it.
    key("Escape");
    QTRY_VERIFY(!clock.findWindow("Options"));
    QVERIFY(!clock.errorBox(*main));
}

void TestDialogsE2E::tickAndSaveNow()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    const auto dialog = clock.openFromMenu(*main, 1, "Options");
    QVERIFY(dialog);

    key("Tab");   // "Save Settings On Exit"
    key("space"); // ticked
    key("Tab");   // "Save Settings Now"
    key("space");
    // A save replaces the file whole: once there is one, every key is in it.
    QTRY_VERIFY(config.iniExists());
    const QByteArray saved = config.readIni();
    QVERIFY2(saved.contains("\nSaveOnExit=0"), saved.constData()); // the value from opening
    QVERIFY(saved.contains("\nMainColor=16711680"));
    QVERIFY(clock.findWindow("Options"));

    clickCloseButton(dialog->id); // closing, by any way, takes the ticked box
    QTRY_VERIFY(!clock.findWindow("Options"));
    config.writeIni("");
    const auto menu = clock.openMenu(*main, geometry(main->id).client.center() + QPoint(-80, 0));
    QVERIFY(menu);
    QVERIFY(pressInMenu(*menu, "Up")); // Exit
    key("Return");
    QVERIFY(clock.waitForExit());
    QVERIFY(config.readIni().contains("\nSaveOnExit=1"));
}

void TestDialogsE2E::aboutClosesWithEnter()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    const auto about = clock.openFromMenu(*main, 2, "About");
    QVERIFY(about);
    key("Return");
    QTRY_VERIFY(!clock.findWindow("About"));
    QVERIFY(clock.isRunning());
    QVERIFY(!config.iniExists());
}

void TestDialogsE2E::opensCentredToThePixel_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("Options") << 1 << "Options";
    QTest::newRow("About") << 2 << "About";
}

// The frame the window manager gives the dialog, not the clock's, is centred: the
// clock's resizable frame has a thicker bottom edge under openbox.
void TestDialogsE2E::opensCentredToThePixel()
{
    QFETCH(int, item);
    QFETCH(QString, title);
    if (windowManagerName() != QLatin1String("Openbox"))
        QSKIP("the frame's centre to the pixel is checked under openbox");
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    const auto dialog = clock.openFromMenu(*main, item, title);
    QVERIFY(dialog);
    const QRect frame = geometry(dialog->id).frame;
    const QSize screen = grabScreen().size();
    const QString seen = QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(screen.width())
                             .arg(screen.height());
    // Half a pixel apart at most: an odd size cannot stand closer.
    QVERIFY2(qAbs(frame.x() + frame.width() / 2.0 - screen.width() / 2.0) <= 0.5, qPrintable(seen));
    QVERIFY2(qAbs(frame.y() + frame.height() / 2.0 - screen.height() / 2.0) <= 0.5,
             qPrintable(seen));
    key("Escape");
    QTRY_VERIFY(!clock.findWindow(title));
}

// What the screen shows of the clock between its map and its first paint: stopped
// as soon as the window manager takes the window in (it reparents the window once
// the clock has asked for the map, and maps it after), the clock cannot paint, and
// the picture the X server holds is all there is.
void TestDialogsE2E::firstFrameIsThePanelsColour()
{
    Connection x;
    QVERIFY2(!xcb_connection_has_error(x.c), "no connection to the X server");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);

    // A window that the last case's clock left, its frame not yet taken down by a
    // busy window manager, would cover part of this one and leave it unpainted.
    E2E_TRY_COMPARE(int(windows().size()), 0);
    TempConfig config;
    config.writeIni("[Properties]\nMainColor=65280\n"); // lime
    Clock clock(config.folder());
    QVERIFY(clock.start());
    struct Resume
    {
        qint64 pid = 0;
        ~Resume()
        {
            if (pid)
                ::kill(pid_t(pid), SIGCONT);
        }
    } resume;
    xcb_window_t window = 0;
    QElapsedTimer waited;
    waited.start();
    while (!window && waited.elapsed() < 20000) {
        const std::unique_ptr<xcb_generic_event_t, FreeReply> event(xcb_poll_for_event(x.c));
        if (!event) {
            QTest::qWait(1);
            continue;
        }
        if ((event->response_type & 0x7F) != XCB_REPARENT_NOTIFY)
            continue;
        const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event.get());
        if (reparent->parent != x.root() && x.pidOf(reparent->window) == clock.pid()) {
            ::kill(pid_t(clock.pid()), SIGSTOP);
            resume.pid = clock.pid();
            window = reparent->window;
        }
    }
    QVERIFY2(window, "the window manager took in no window of the clock within 20 s");
    bool viewable = false;
    QVERIFY2(QTest::qWaitFor([&] { return viewable = x.viewable(window); }, 10000),
             "the clock's window was not mapped within 10 s");

    // The window manager may still move or resize the frame it has just mapped:
    // the size and the picture are read with the server held, so that they agree,
    // and once the frame holds the whole window.
    Reply<xcb_get_image_reply_t> image;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     xcb_grab_server(x.c);
                     const Reply<xcb_get_geometry_reply_t> size(
                         xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr));
                     if (size && x.viewable(window) && x.wholeOnScreen(window))
                         image.reset(xcb_get_image_reply(
                             x.c,
                             xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                           size->width, size->height, ~0u),
                             nullptr));
                     xcb_ungrab_server(x.c);
                     xcb_flush(x.c);
                     return image && image->depth == 24;
                 },
                 10000),
             "the window's picture could not be read within 10 s");
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    int lime = 0, black = 0;
    for (int i = 0; i < count; ++i) {
        lime += (pixels[i] & 0xFFFFFF) == 0x00FF00;
        black += (pixels[i] & 0xFFFFFF) == 0;
    }
    // On a loaded machine the stop may come late and the clock have painted: its
    // white time and grey bevel then stand on the lime (a seventh of the window at
    // its stored 319x56), but nowhere black.
    QVERIFY2(black == 0 && lime >= count * 3 / 4,
             qPrintable(
                 QStringLiteral("%1 of %2 pixels lime, %3 black").arg(lime).arg(count).arg(black)));
}

// The icon is one PNG: read as such, it brings none of Qt's image plugins in.
void TestDialogsE2E::windowIconReadWithoutImagePlugins()
{
    TempConfig config;
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QVERIFY(run("xprop", {"-id", main->id, "_NET_WM_ICON"}).contains("Icon (32 x 32)"));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(clock.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/")) {
            const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            if (!plugins.contains(path))
                plugins << path;
        }
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(", ")));
}

QTEST_MAIN(TestDialogsE2E)
#include "tst_dialogs_e2e.moc"
