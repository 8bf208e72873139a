#include "fetch/address.h"

namespace fetch {

LocalClock LocalClock::system()
{
    return {[] { return QDate::currentDate(); }, [] { return QTime::currentTime(); }};
}

QString withCacheStamp(const QString &url, const LocalClock &clock)
{
    // The position is kept as a full integer: a 16-bit one would wrap past
    // 32767 and append a second "?".
    const qsizetype position = url.indexOf(QLatin1Char('?')) + 1;
    QString stamp = clock.currentDate().toString(QStringLiteral("yyyyMMdd"));
    stamp += QLatin1Char('.');
    stamp += QString::number(clock.currentTime().msecsSinceStartOfDay() / 1000);
    return url + (position > 0 ? QStringLiteral("&cache=") : QStringLiteral("?cache=")) + stamp;
}

QString endpoint(Edition edition, int channel, const Settings &settings)
{
    const QString &host = channel == 1   ? settings.redirectHost1
                          : channel == 2 ? settings.redirectHost2
                                         : settings.redirectHost3;
    const QString lite = edition == Edition::Lite ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("http://") + host + QStringLiteral("/redir.php?v=2.10&lite=") + lite +
           QStringLiteral("&code=pelkor");
}

QString headerText(Edition edition)
{
    return edition == Edition::Lite
               ? QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; "
                                "Trident/4.0; Pelkor/2.10 Beta Lite;)")
               : QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; "
                                "Trident/4.0; Pelkor/2.10 Beta Full;)");
}

Request request(Edition edition, int channel, const Settings &settings, const LocalClock &clock)
{
    return {withCacheStamp(endpoint(edition, channel, settings), clock), headerText(edition)};
}

} // namespace fetch
