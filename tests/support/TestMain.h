// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/widgets/Application.h"

#include <QtTest>

// A test main on the program's own application object, so errors raised in event
// handlers reach its handler as they do in the program.
#define TOLVO_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TApplication app(argc, argv);                                                              \
        app.SetTitle(QStringLiteral("Tolvo Clock"));                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
