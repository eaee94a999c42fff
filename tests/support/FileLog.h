// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>

// What the file code logs (category tolvo.file) while this lives, kept here
// instead of printed: a test that expects a failure can name its reason, and its
// output carries no expected warnings. Other messages go on as before. One at a
// time.
class FileLog
{
public:
    FileLog();
    ~FileLog();
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    const QStringList& messages() const { return messages_; }
    // One message a line, for a test's failure text.
    QByteArray text() const;
    // Whether some message holds every one of parts.
    bool has(std::initializer_list<QString> parts) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList messages_;
    QtMessageHandler previous_ = nullptr;
};
