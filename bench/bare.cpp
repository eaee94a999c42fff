// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The peer a Qt clock is measured against: one label and a plain 1000 ms timer,
// the same size, colours and type as the clock's default window.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("Bare Qt clock"));
    label.setAlignment(Qt::AlignCenter);
    QPalette colours = label.palette();
    colours.setColor(QPalette::Window, Qt::blue);
    colours.setColor(QPalette::WindowText, Qt::white);
    label.setPalette(colours);
    label.setAutoFillBackground(true);
    label.setFont(QFont(QStringLiteral("Times New Roman"), 20));
    auto tick = [&] { label.setText(QTime::currentTime().toString(QStringLiteral("h:mm:ss ap"))); };
    tick();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(1000);
    label.move(1, 1);
    label.resize(321, 81);
    label.show();
    return app.exec();
}
