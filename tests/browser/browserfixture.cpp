/*
 * Gives each browser test a fresh loopback server, recording desktop, visible browser and
 * completion spy, and takes them down afterwards. The URL handler is registered once for the whole
 * test class.
 */
#include "tests/browser/browserfixture.h"

#include "tests/support/enginestart.h"
#include "tests/support/pagescript.h"
#include "tests/support/timeouts.h"

#include <QDesktopServices>
#include <QTest>

const QByteArray plainPage = "<html><head><title>plain</title></head><body style='height:100%'>"
                             "<p style='height:400px'>plain</p></body></html>";

void BrowserFixture::initMain()
{
    // Qt Test calls initMain before it makes the application object.
    prepareEngineAsProgramsDo();
}

void BrowserFixture::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("mirrorboard-test"), this, "handOverToDesktop");
}

void BrowserFixture::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("mirrorboard-test"));
}

void BrowserFixture::init()
{
    server = new LoopbackServer;
    desktop = new RecordingDesktop;
    browser = new browser::WebBrowser(*desktop);
    browser->resize(400, 300);
    browser->setSilent(true);
    browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    completions = new QSignalSpy(browser, &browser::WebBrowser::DocumentComplete);
}

void BrowserFixture::cleanup()
{
    // In reverse order of creation: the spy watches the browser, and the browser was given the
    // desktop.
    delete completions;
    delete browser;
    delete desktop;
    delete server;
    handedOver.clear();
}

bool BrowserFixture::loadAndWait(const QString &url, const QString &headers)
{
    // Counted before navigating, as a load may complete inside Navigate: going from 1 to 2 there
    // returns true at once, where waiting for another signal would time out.
    const qsizetype before = completions->size();
    browser->Navigate(url, headers);
    return completions->size() > before || completions->wait(timeouts::load);
}

QWidget *BrowserFixture::pageSurface() const
{
    // The leading colons pick the free function; the member of the same name would hide it.
    return ::pageSurface(browser->page());
}
