#pragma once

#include "config/settings.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

namespace browser {
class WebBrowser;
}

namespace common {

enum class Edition { Full, Lite };

// The local clock, read as date and then time; tests put in their own.
struct LocalClock
{
    std::function<QDate()> currentDate;
    std::function<QTime()> currentTime;

    static LocalClock system();
};

// Appends the cache stamp "YYYYMMDD.<seconds since local midnight>" as the
// parameter "cache", so that no cache between us and the service answers.
QString ranURL(const QString &strURL, const LocalClock &clock = LocalClock::system());

// Base address of a redirect endpoint; channel is 1, 2 or 3.
QString endpointUrl(Edition edition, int channel, const Settings &settings);

// The request header text of an edition.
QString headerText(Edition edition);

// Loads the page of latest addresses from an endpoint, cache-busted, with the
// edition's header text.
void AddressRequest(browser::WebBrowser &browser, const QString &baseUrl, const QString &headers);

} // namespace common
