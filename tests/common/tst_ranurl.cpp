/*
 * Checks the two functions that build the addresses a fetch asks for: one appends a cache stamp
 * made of the date and the seconds since midnight, the other picks host and edition flag. Qt Test
 * fills each table from the slot ending in _data, then runs the slot of the same name once per
 * row. The clock is passed in as two callables, so the results do not depend on when the test
 * runs.
 */
#include "common/addressrequest.h"

#include <QTest>

using common::Edition;

class TestRanUrl : public QObject
{
    Q_OBJECT
private slots:
    void stamp_data();
    void stamp();
    void dateIsReadBeforeTime();
    void endpoints_data();
    void endpoints();
};

void TestRanUrl::stamp_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    const QDate day(2011, 8, 15);
    const QString base = QStringLiteral("http://h/redir.php?v=2.10&lite=false&code=pelkor");
    // 12 * 3600 + 34 * 60 + 56 = 45296; the seconds are not padded, so midnight gives a single 0.
    QTest::newRow("afternoon") << base << day << QTime(12, 34, 56) << base + "&cache=20110815.45296";
    QTest::newRow("midnight") << base << day << QTime(0, 0, 0) << base + "&cache=20110815.0";
    // Milliseconds are dropped, not rounded: 0.999 s stays 0, and the last second of the day stays
    // 86399 instead of reaching 86400.
    QTest::newRow("first second truncated")
        << base << day << QTime(0, 0, 0, 999) << base + "&cache=20110815.0";
    QTest::newRow("last second") << base << day << QTime(23, 59, 59, 999) << base + "&cache=20110815.86399";
    QTest::newRow("empty") << QString() << day << QTime(1, 0, 0) << QStringLiteral("?cache=20110815.3600");
    // A question mark at index 0 counts as found, so the stamp is joined with "&".
    QTest::newRow("question mark first")
        << QStringLiteral("?a") << day << QTime(0, 0, 1) << QStringLiteral("?a&cache=20110815.1");
    // Month and day keep their leading zeros: 2 January 1999 becomes 19990102.
    QTest::newRow("no question mark") << QStringLiteral("http://h/p") << QDate(1999, 1, 2) << QTime(0, 1, 0)
                                      << QStringLiteral("http://h/p?cache=19990102.60");
    QTest::newRow("question mark at the end") << QStringLiteral("http://h/p?") << day << QTime(0, 0, 5)
                                              << QStringLiteral("http://h/p?&cache=20110815.5");
    // Puts the question mark at index 40000, which a signed 16-bit position could not hold.
    const QString longUrl = QString(40000, QLatin1Char('a')) + QStringLiteral("?x=1");
    QTest::newRow("question mark past 32767")
        << longUrl << day << QTime(0, 0, 2) << longUrl + "&cache=20110815.2";
}

void TestRanUrl::stamp()
{
    QFETCH(QString, url);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    const common::LocalClock clock{[=] { return date; }, [=] { return time; }};
    QCOMPARE(common::ranURL(url, clock), expected);
    // With the clock standing still, a second call must give the same text, so nothing random or
    // counted may enter the stamp.
    QCOMPARE(common::ranURL(url, clock), common::ranURL(url, clock));
}

void TestRanUrl::dateIsReadBeforeTime()
{
    QStringList reads;
    const common::LocalClock clock{[&] {
                                       reads << "date";
                                       return QDate(2020, 2, 29);
                                   },
                                   [&] {
                                       reads << "time";
                                       return QTime(0, 0, 0);
                                   }};
    common::ranURL(QStringLiteral("x?"), clock);
    // Comparing the whole list also proves that each callable is read exactly once.
    QCOMPARE(reads, QStringList({"date", "time"}));
}

void TestRanUrl::endpoints_data()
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

void TestRanUrl::endpoints()
{
    QFETCH(Edition, edition);
    QFETCH(int, channel);
    QFETCH(QString, expected);
    Settings settings;
    // Three different hosts, two with a port and one without, so a mixed-up channel or a lost port
    // shows in the result.
    settings.redirectHost1 = QStringLiteral("one:81");
    settings.redirectHost2 = QStringLiteral("two");
    settings.redirectHost3 = QStringLiteral("three:8083");
    QCOMPARE(common::endpointUrl(edition, channel, settings), expected);
}

QTEST_GUILESS_MAIN(TestRanUrl)
#include "tst_ranurl.moc"
