// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/Application.h"

#include "platform/values/Error.h"

#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>

// Turns an error raised in a handler into a message for the user: from construction to
// destruction, the error sink hands the exception to HandleException, which picks out its text for
// ShowError, and that goes to the reporter if one is set, else to a modal box.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetHandlerErrorSink([](std::exception_ptr error) { Application()->HandleException(error); });
}

TApplication::~TApplication()
{
    SetHandlerErrorSink(nullptr);
}

void TApplication::SetWindowIconPng(const QString& path)
{
    // Guessing the format would load every image plugin (GIF, ICO, JPEG...) into
    // the program to ask each whether it reads the file, for the rest of its run.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void TApplication::HandleException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EError& e) {
        ShowError(e.Message());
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
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString AddFullStop(const QString& message)
{
    // "Disk full" gains a stop, while text ending in ".", "!" or ")" stays as it is, because those
    // characters sort no higher than ".".
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
