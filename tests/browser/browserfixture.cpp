/*
 * Gives each test function a fresh server, desktop, browser and signal spy: Qt Test calls init()
 * before and cleanup() after each one, so the pointers are usable only in between. The URL handler
 * is set once for the whole class.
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
    server_ = new LoopbackServer;
    desktop_ = new RecordingDesktop;
    browser_ = new browser::WebBrowser(*desktop_);
    browser_->resize(400, 300);
    browser_->setSilent(true);
    browser_->show();
    QVERIFY(QTest::qWaitForWindowExposed(browser_));
    completions_ = new QSignalSpy(browser_, &browser::WebBrowser::documentComplete);
}

void BrowserFixture::cleanup()
{
    // Reverse order of creation: the browser was given a reference to the desktop, so it goes
    // first.
    delete completions_;
    delete browser_;
    delete desktop_;
    delete server_;
    handedOver_.clear();
}

bool BrowserFixture::loadAndWait(const QString &url, const QString &headers)
{
    // Counted before navigating, because a completion signalled within navigate() itself would be
    // missed by wait(), which sees only later ones.
    const qsizetype before = completions_->size();
    browser_->navigate(url, headers);
    return completions_->size() > before || completions_->wait(timeouts::load);
}

QWidget *BrowserFixture::pageSurface() const
{
    // The leading :: picks the free function; the bare name would find this method.
    return ::pageSurface(browser_->page());
}
