// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Application.h"

#include "platform/Error.h"

#include <QMessageBox>

// Turns a caught exception into text for the user: HandleException picks the message by type,
// ShowError punctuates it and shows it, and ReportHandlerError is the noexcept way in, so an
// exception escaping it ends the program.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

void TApplication::HandleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EError& e) {
        // Must come before std::exception, EError's base: what() holds UTF-8, which fromLocal8Bit
        // could garble in another locale.
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unexpected error"));
    }
}

void TApplication::ShowError(const QString& message)
{
    const QString text = AddFullStop(message);
    if (reporter_) {
        reporter_(title_, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, activeWindow());
    // Without this Qt may take a message containing tags for rich text and hide them.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReportHandlerError(std::exception_ptr error) noexcept
{
    if (TApplication* app = Application()) {
        app->HandleException(error);
        return;
    }
    // A program on a plain application object (some tests) has no error box.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCritical("%s", e.what());
    } catch (...) {
        qCritical("Unexpected error");
    }
}

QString AddFullStop(const QString& message)
{
    // Compares character codes: "Disk full" ends in U+006C, above U+002E, and gains a stop; "Disk
    // full!" ends in U+0021 and stays, as does an empty message.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
