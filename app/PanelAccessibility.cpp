// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/PanelAccessibility.h"

#include "platform/widgets/Panel.h"

#include <QAccessible>
#include <QAccessibleWidget>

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
