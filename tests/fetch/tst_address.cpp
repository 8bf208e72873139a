#include "fetch/address.h"

#include <QTest>

using fetch::Edition;

namespace {

fetch::LocalClock fixedClock(const QDate &date, const QTime &time)
{
    return {[=] { return date; }, [=] { return time; }};
}

Settings threeHosts()
{
    Settings settings;
    settings.redirectHost1 = QStringLiteral("one:81");
    settings.redirectHost2 = QStringLiteral("two");
    settings.redirectHost3 = QStringLiteral("three:8083");
    return settings;
}

} // namespace

class TestAddress : public QObject
{
    Q_OBJECT
private slots:
    void stamp_data();
    void stamp();
    void dateIsReadBeforeTime();
    void endpoints_data();
    void endpoints();
    void requests_data();
    void requests();
};

void TestAddress::stamp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    const QDate day(2011, 8, 15);
    const QString base = QStringLiteral("http://h/redir.php?v=2.10&lite=false&code=pelkor");
    QTest::newRow("afternoon") << base << day << QTime(12, 34, 56) << base + "&cache=20110815.45296";
    QTest::newRow("midnight") << base << day << QTime(0, 0, 0) << base + "&cache=20110815.0";
    QTest::newRow("first second truncated")
        << base << day << QTime(0, 0, 0, 999) << base + "&cache=20110815.0";
    QTest::newRow("last second") << base << day << QTime(23, 59, 59, 999) << base + "&cache=20110815.86399";
    QTest::newRow("empty") << QString() << day << QTime(1, 0, 0) << QStringLiteral("?cache=20110815.3600");
    QTest::newRow("question mark first")
        << QStringLiteral("?a") << day << QTime(0, 0, 1) << QStringLiteral("?a&cache=20110815.1");
    QTest::newRow("no question mark") << QStringLiteral("http://h/p") << QDate(1999, 1, 2) << QTime(0, 1, 0)
                                      << QStringLiteral("http://h/p?cache=19990102.60");
    QTest::newRow("question mark at the end") << QStringLiteral("http://h/p?") << day << QTime(0, 0, 5)
                                              << QStringLiteral("http://h/p?&cache=20110815.5");
    const QString longUrl = QString(40000, QLatin1Char('a')) + QStringLiteral("?x=1");
    QTest::newRow("question mark past 32767")
        << longUrl << day << QTime(0, 0, 2) << longUrl + "&cache=20110815.2";
}

void TestAddress::stamp()
{
    QFETCH(QString, url);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(fetch::withCacheStamp(url, fixedClock(date, time)), expected);
    // Two presses within the same second ask for the same address.
    const QTime endOfThatSecond(time.hour(), time.minute(), time.second(), 999);
    QCOMPARE(fetch::withCacheStamp(url, fixedClock(date, endOfThatSecond)), expected);
}

void TestAddress::dateIsReadBeforeTime()
{
    QStringList reads;
    const fetch::LocalClock clock{[&] {
                                      reads << "date";
                                      return QDate(2020, 2, 29);
                                  },
                                  [&] {
                                      reads << "time";
                                      return QTime(0, 0, 0);
                                  }};
    fetch::withCacheStamp(QStringLiteral("x?"), clock);
    QCOMPARE(reads, QStringList({"date", "time"}));
}

void TestAddress::endpoints_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full 1") << Edition::Full << 1 << "http://one:81/redir.php?v=2.10&lite=false&code=pelkor";
    QTest::newRow("full 2") << Edition::Full << 2 << "http://two/redir.php?v=2.10&lite=false&code=pelkor";
    QTest::newRow("full 3") << Edition::Full << 3
                            << "http://three:8083/redir.php?v=2.10&lite=false&code=pelkor";
    QTest::newRow("lite 1") << Edition::Lite << 1 << "http://one:81/redir.php?v=2.10&lite=true&code=pelkor";
    QTest::newRow("lite 2") << Edition::Lite << 2 << "http://two/redir.php?v=2.10&lite=true&code=pelkor";
    QTest::newRow("lite 3") << Edition::Lite << 3
                            << "http://three:8083/redir.php?v=2.10&lite=true&code=pelkor";
}

void TestAddress::endpoints()
{
    QFETCH(Edition, edition);
    QFETCH(int, channel);
    QFETCH(QString, expected);
    QCOMPARE(fetch::endpoint(edition, channel, threeHosts()), expected);
}

void TestAddress::requests_data()
{
    QTest::addColumn<Edition>("edition");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("headers");

    const QString full = QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; "
                                        "Trident/4.0; Pelkor/2.10 Beta Full;)");
    const QString lite = QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; "
                                        "Trident/4.0; Pelkor/2.10 Beta Lite;)");
    const QString hosts[] = {QStringLiteral("one:81"), QStringLiteral("two"), QStringLiteral("three:8083")};
    const struct
    {
        const char *name;
        QTime time;
        const char *stamp;
    } moments[] = {{"at midnight", QTime(0, 0, 0), "20111231.0"},
                   {"at 23:59:59", QTime(23, 59, 59), "20111231.86399"}};
    for (const auto &moment : moments) {
        for (int channel = 1; channel <= fetch::channelCount; ++channel) {
            const QString base =
                QStringLiteral("http://") + hosts[channel - 1] + QStringLiteral("/redir.php?v=2.10");
            QTest::addRow("full %d %s", channel, moment.name)
                << Edition::Full << channel << moment.time
                << base + QStringLiteral("&lite=false&code=pelkor&cache=") + QLatin1String(moment.stamp)
                << full;
            QTest::addRow("lite %d %s", channel, moment.name)
                << Edition::Lite << channel << moment.time
                << base + QStringLiteral("&lite=true&code=pelkor&cache=") + QLatin1String(moment.stamp)
                << lite;
        }
    }
}

void TestAddress::requests()
{
    QFETCH(Edition, edition);
    QFETCH(int, channel);
    QFETCH(QTime, time);
    QFETCH(QString, url);
    QFETCH(QString, headers);
    const fetch::Request request =
        fetch::request(edition, channel, threeHosts(), fixedClock(QDate(2011, 12, 31), time));
    QCOMPARE(request.url, url);
    // As the browser takes it: one line, with no line break of its own.
    QCOMPARE(request.headers, headers);
    QCOMPARE(fetch::headerText(edition), headers);
}

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
