// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>

// The program's own failure: carries the text the error box shows.
class EError : public std::runtime_error
{
public:
    explicit EError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Where a handler's error goes: the application object puts its own handler
// here for its lifetime. Without one the error is written to the log.
using HandlerErrorSink = void (*)(std::exception_ptr error);
void SetHandlerErrorSink(HandlerErrorSink sink);

// Hands an error over to the application's handler.
void ReportHandlerError(std::exception_ptr error) noexcept;

// Runs a handler that Qt calls: an event handler, an event filter or a slot.
// Qt does not let an error pass through its frames, so the handler's error goes
// from here to the application's handler, and Qt's caller goes on as though the
// handler had returned. Every entry point of the program's own code runs so.
template <class Handler> void Guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportHandlerError(std::current_exception());
    }
}

// A slot for connect() that runs handler Guarded.
template <class Handler> auto GuardedSlot(Handler handler)
{
    return [handler = std::move(handler)]() mutable { Guarded(handler); };
}
