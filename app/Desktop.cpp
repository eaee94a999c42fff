// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Desktop.h"

#include <QGuiApplication>

#include "platform/widgets/Panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>

QByteArray PreferredPlatform(const QByteArray& requested, const QByteArray& display)
{
    if (!requested.isEmpty())
        return requested;
    // Qt tries the names in order and takes the first that connects.
    return display.isEmpty() ? QByteArrayLiteral("wayland;xcb") : QByteArrayLiteral("xcb;wayland");
}

void PreferX11WhenAvailable()
{
    qputenv("QT_QPA_PLATFORM", PreferredPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")));
}

TDisplays DisplaysOfEnvironment()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
            qEnvironmentVariableIsSet("WAYLAND_SOCKET"),
            !runtime.isEmpty() && QFileInfo::exists(QFile::decodeName(runtime + "/wayland-0"))};
}

bool NoDisplayToOpen(const QByteArray& platforms, const TDisplays& displays)
{
    for (const QByteArray& entry : platforms.split(';')) {
        // A platform's options follow its name after a colon.
        const QByteArray name = entry.split(':').front().trimmed();
        if (name == "xcb") {
            if (!displays.x11.isEmpty())
                return false;
        } else if (name.startsWith("wayland")) {
            if (!displays.wayland.isEmpty() || displays.waylandSocket || displays.defaultWayland)
                return false;
        } else if (!name.isEmpty()) {
            return false;
        }
    }
    return true;
}

void ScaleScreensByWholeFactors()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

QPoint OnScreenPlace(QPoint topLeft, QSize size, const QList<QRect>& screens,
                     const QRect& primaryArea)
{
    // In 64 bits: stored bounds may lie anywhere in the 32-bit range.
    const qint64 left = topLeft.x(), top = topLeft.y();
    const qint64 right = left + std::max(size.width(), 1);
    const qint64 bottom = top + std::max(size.height(), 1);
    for (const QRect& s : screens) {
        const qint64 sRight = qint64(s.x()) + s.width(), sBottom = qint64(s.y()) + s.height();
        if (std::max<qint64>(left, s.x()) < std::min(right, sRight) &&
            std::max<qint64>(top, s.y()) < std::min(bottom, sBottom))
            return topLeft;
    }
    // Centred as it is drawn: a size below nothing is drawn at its least.
    const qint64 x =
        primaryArea.x() + std::max<qint64>(0, (primaryArea.width() - (right - left)) / 2);
    const qint64 y =
        primaryArea.y() + std::max<qint64>(0, (primaryArea.height() - (bottom - top)) / 2);
    return {int(x), int(y)};
}

namespace {

// Where the clock panel's time comes from; a child of the panel, so it goes with it.
class ClockTime : public QObject
{
public:
    ClockTime(TPanel* panel, std::function<QString()> now) : QObject(panel), now_(std::move(now)) {}
    QString now() const { return now_(); }

private:
    std::function<QString()> now_;
};

// The clock panel as a screen reader sees it: a label named "Tolvo Clock" whose
// description and value are the time at the moment of asking.
class ClockPanelAccessible : public QAccessibleWidget
{
public:
    explicit ClockPanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText)
    {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Description:
        case QAccessible::Value:
            for (const QObject* child : widget()->children())
                if (const auto* time = dynamic_cast<const ClockTime*>(child))
                    return time->now();
            return static_cast<const TPanel*>(widget())->Caption();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

const char* const ClockPanelProperty = "tolvoClockPanel";

QAccessibleInterface* clockFactory(const QString& className, QObject* object)
{
    // The clock window is a plain widget, which Qt would offer as a mere filler: a
    // screen reader names the window it enters only when it is a frame.
    if (className == QLatin1String("TfrmMain"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    if (className == QLatin1String("TPanel") && object->property(ClockPanelProperty).toBool())
        return new ClockPanelAccessible(static_cast<TPanel*>(object));
    return nullptr;
}

} // namespace

void MakeClockPanelAccessible(TPanel* panel, std::function<QString()> timeNow)
{
    static const bool installed = (QAccessible::installFactory(clockFactory), true);
    Q_UNUSED(installed);
    panel->setProperty(ClockPanelProperty, true);
    new ClockTime(panel, std::move(timeNow));
    panel->setAccessibleName(QStringLiteral("Tolvo Clock"));
    // Keyboard focus rests on the panel, so a screen reader reads it when the clock
    // becomes active.
    panel->setFocusPolicy(Qt::StrongFocus);
}
