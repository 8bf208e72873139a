#pragma once

#include "config/settings.h"
#include "fetch/edition.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

namespace fetch {

// The local clock, read as date and then time; tests put in their own.
struct LocalClock
{
    std::function<QDate()> currentDate;
    std::function<QTime()> currentTime;

    static LocalClock system();
};

// Appends the cache stamp "YYYYMMDD.<seconds since local midnight>" as the
// parameter "cache", so that no cache between us and the service answers.
QString withCacheStamp(const QString &url, const LocalClock &clock = LocalClock::system());

// Base address of a channel's redirect endpoint; channel is 1, 2 or 3.
QString endpoint(Edition edition, int channel, const Settings &settings);

// The request header text of an edition: "Name: value", no line break.
QString headerText(Edition edition);

// What the browser is asked for.
struct Request
{
    QString url;
    QString headers;
};

// A channel's request as made now: its endpoint, stamped, with the edition's header.
Request request(Edition edition, int channel, const Settings &settings,
                const LocalClock &clock = LocalClock::system());

} // namespace fetch
