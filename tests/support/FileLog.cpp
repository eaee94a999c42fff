// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FileLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects the messages of one category while a FileLog lives and passes the rest to the handler
// it displaced. The handler is a static function, so it reaches the object through this pointer,
// set before the handler is installed and cleared after the old one is back.
FileLog* active = nullptr;

} // namespace

FileLog::FileLog()
{
    if (active)
        qFatal("one FileLog at a time");
    active = this;
    previous_ = qInstallMessageHandler(handle);
}

FileLog::~FileLog()
{
    qInstallMessageHandler(previous_);
    active = nullptr;
}

QByteArray FileLog::text() const
{
    return messages_.isEmpty() ? QByteArray("(nothing logged)") : messages_.join(u'\n').toUtf8();
}

bool FileLog::has(std::initializer_list<QString> parts) const
{
    // All parts must occur in the same message; parts spread over two do not count.
    return std::any_of(messages_.begin(), messages_.end(), [&](const QString& m) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const QString& part) { return m.contains(part); });
    });
}

void FileLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (active && context.category && std::strcmp(context.category, "tolvo.file") == 0) {
        active->messages_.append(message);
        return;
    }
    if (active && active->previous_)
        active->previous_(type, context, message);
}
