// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/Error.h"

#include <QtGlobal>

namespace {

HandlerErrorSink handlerErrorSink = nullptr;

} // namespace

void SetHandlerErrorSink(HandlerErrorSink sink)
{
    handlerErrorSink = sink;
}

void ReportHandlerError(std::exception_ptr error) noexcept
{
    if (handlerErrorSink) {
        handlerErrorSink(error);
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
