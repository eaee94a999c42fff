// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringView>

class QLocale;
class QTime;

// The locale's time settings the clock text is built from. The defaults are the
// ones used where the locale gives no value.
struct TTimeFields
{
    bool LeadingZero = false;
    QString Separator = QStringLiteral(":");
    bool TwentyFourHour = false;
    bool DesignatorFirst = false;
    QString Am = QStringLiteral("am");
    QString Pm = QStringLiteral("pm");

    bool operator==(const TTimeFields&) const = default;
};

// Fields from a Qt time format such as "h:mm AP", ignoring text in single quotes.
TTimeFields TimeFieldsFromFormat(QStringView format, const QString& am, const QString& pm);

// The locale the user's environment asks for times (LC_ALL, else LC_TIME, else LANG),
// as QLocale::system() finds it at start-up, but read afresh on every call so that
// a locale change is seen.
QLocale SystemTimeLocale();

// Fields of a locale's short time format; the C locale has none, so gives the defaults.
TTimeFields TimeFieldsFromLocale(const QLocale& locale);

// Hours, minutes and seconds as the fields write them, such as "2:05:09 pm".
QString FormatTimeText(const QTime& time, const TTimeFields& fields);

// Room for the clock text, used again by every call so that writing the text each
// second allocates nothing. A text longer than the room (long designators or
// separators) goes to a string kept beside it, allocated once.
class TimeTextBuffer
{
public:
    // Room for size characters, good until the next call.
    char16_t* room(qsizetype size);

private:
    static constexpr qsizetype Room = 40;
    char16_t room_[Room];
    QString spill_;
};

// The text FormatTimeText() gives for hour (0-23), minute and second, written
// into buffer; the view is good until buffer is written again.
QStringView WriteTimeText(int hour, int minute, int second, const TTimeFields& fields,
                          TimeTextBuffer& buffer);
