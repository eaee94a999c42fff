// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/Error.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// The application object: its title captions every error box, and its
// HandleException is where every error of a handler is reported.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }

    // The icon of every window, read from a PNG file (a resource) as PNG alone.
    void SetWindowIconPng(const QString& path);

    // Reports message as the error box does: caption, critical icon, one OK button.
    void ShowError(const QString& message);

    // Reports an error that a handler raised. The handler's event is abandoned
    // and the program goes on with the next one.
    void HandleException(std::exception_ptr error);

    // Replaces the error box, for tests; nullptr puts the box back.
    using ErrorReporter = std::function<void(const QString& caption, const QString& text)>;
    void SetErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

private:
    QString title_;
    ErrorReporter reporter_;
};

// The program's application object.
inline TApplication* Application()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

// The message with "." added when its last character sorts after ".".
QString AddFullStop(const QString& message);
