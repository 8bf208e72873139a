#include "widgets/devicepixels.h"

#include <QTest>

class TestDevicePixels : public QObject
{
    Q_OBJECT
private slots:
    void engineFilledSize_data();
    void engineFilledSize();
};

void TestDevicePixels::engineFilledSize_data()
{
    QTest::addColumn<QSize>("laidOut");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("filled");
    // The lite edition's page, then the full edition's.
    QTest::newRow("lite, 1: whole") << QSize(377, 265) << 1.0 << QSize(377, 265);
    QTest::newRow("lite, 1.25: 471.25 x 331.25 rounded down") << QSize(377, 265) << 1.25 << QSize(376, 264);
    QTest::newRow("lite, 1.2: 452.4 and 451.2 rounded down") << QSize(377, 265) << 1.2 << QSize(375, 265);
    QTest::newRow("lite, 1.1: 414.7 x 291.5 rounded up") << QSize(377, 265) << 1.1 << QSize(377, 265);
    QTest::newRow("lite, 1.5: 565.5 x 397.5 rounded up") << QSize(377, 265) << 1.5 << QSize(377, 265);
    QTest::newRow("lite, 2: whole") << QSize(377, 265) << 2.0 << QSize(377, 265);
    QTest::newRow("full, 1.25: 486.25 rounded down, 323.75 up") << QSize(389, 259) << 1.25 << QSize(388, 259);
    QTest::newRow("full, 1.75: 680.75 x 453.25") << QSize(389, 259) << 1.75 << QSize(389, 258);
}

void TestDevicePixels::engineFilledSize()
{
    QFETCH(QSize, laidOut);
    QFETCH(qreal, ratio);
    QFETCH(QSize, filled);
    QCOMPARE(widgets::engineFilledSize(laidOut, ratio), filled);
}

QTEST_GUILESS_MAIN(TestDevicePixels)
#include "tst_devicepixels.moc"
