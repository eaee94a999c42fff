// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

// The application object: its title captions every error box, and its notify()
// is the one place where an error that reaches the event loop is caught and
// reported; the event that raised it is dropped and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports message as the error box does: caption, critical icon, one OK button.
    void ShowError(const QString& message);

    // What notify() does with an error that reached it. Code that Qt calls from
    // inside its own handling of an input event hands its error over here, since
    // an error unwinding through Qt's frames leaves their state behind.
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
    return static_cast<TApplication*>(QCoreApplication::instance());
}

// The message with "." added when its last character sorts after ".".
QString AddFullStop(const QString& message);
