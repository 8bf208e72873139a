#pragma once

#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;
class QWebEngineProfile;

namespace browser {

class RequestWatch;

// What of one page's requests may still reach the network: all of them while
// it loads for a fetch; a handful once the fetch has completed, as with its
// own navigations (a page of addresses needs none then, a page that polls
// asks for a hundred a second); none once it is left, from the moment the
// next fetch begins, when its script is switched off too, nor once it has
// asked past its handful, when its loads and script are stopped and the
// fetch stays as it ended.
//
// Each page has a profile of its own, and this is the profile's interceptor:
// it sees what the page's frames and workers ask for, keepalive requests and
// beacons among them, on the window's thread, and hands what it lets go on to
// the browser's watch.
class RequestAllowance final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    // Requests a page may make once its fetch has completed, its own
    // navigations aside; each document it moves on to by itself brings as
    // many. More than the downloads that make a page a flood, so that one
    // is still told as such.
    static constexpr int afterCompletion = 10;

    // Made as a child of `profile`, whose interceptor it becomes.
    RequestAllowance(RequestWatch &watch, QWebEngineProfile *profile);

    // That of the profile of `page`; nullptr for none.
    static RequestAllowance *of(const QWebEnginePage *page);
    // The fetch of `page` has completed: its requests count from now on.
    static void pageCompleted(const QWebEnginePage *page);
    // Nothing of `page` reaches the network any more, and its script is off.
    static void pageLeft(QWebEnginePage *page);

    // `page` is the profile's page: held or discarded, it is left; past its
    // allowance, it is stopped.
    void watch(QWebEnginePage *page);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    enum class Stage { Loading, Completed, Spent, Left };

    bool allows(const QWebEngineUrlRequestInfo &info);
    void spend();
    static void switchScriptOff(QWebEnginePage *page);

    RequestWatch &watch_;
    QPointer<QWebEnginePage> page_;
    Stage stage_ = Stage::Loading;
    int made_ = 0;
};

} // namespace browser
