#include "tests/faults/faultrun.h"

#include "tests/support/loopbackserver.h"

#include <QByteArray>
#include <QList>

using namespace faults;

namespace {

// The rows: what the second channel answers, and what the row does with it.
QList<Scenario> scenarios()
{
    Reply trickle = Reply::of(Reply::Kind::Trickle, "<html><body>slow page</body></html>");
    trickle.interval = 1000ms;
    QByteArray garbage(qsizetype(256) * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 2654435761u) >> 24);
    const Reply download = Reply::attachment(QByteArray(8192, 'z'), "application/zip", "a.zip");
    Reply authentication = Reply::page("<h1>who are you</h1>", 401);
    authentication.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"x\"")));
    const QByteArray blobDownload = "const a = document.createElement('a');"
                                    "a.href = URL.createObjectURL(new Blob(['x'.repeat(100000)]));"
                                    "a.download = 'f'; document.body.appendChild(a); a.click();";
    const QByteArray downloadsEveryTurn =
        "setInterval(() => { for (let i = 0; i < 200; ++i) { " + blobDownload + " } }, 0)";
    const Reply downloadFlood =
        Reply::page(fullPage("<p>flood</p>", "<script>onload = () => " + downloadsEveryTurn + ";</script>"));
    // Each frame may start downloads as often as the page itself; they start
    // once the page has loaded.
    QByteArray floodingFrames;
    for (int frame = 0; frame < 4; ++frame)
        floodingFrames += "<iframe srcdoc=\"<script>parent.addEventListener('load', () => " +
                          downloadsEveryTurn + ");</script>\"></iframe>";
    const auto downloadsOnLoad = [&blobDownload](int count) {
        return Reply::page(
            fullPage("<p>downloads</p>", "<script>onload = () => setTimeout(() => { for (let i = 0; i < " +
                                             QByteArray::number(count) + "; ++i) { " + blobDownload +
                                             " } });</script>"));
    };
    // Tells by its title what an earlier page left, then leaves the same.
    Reply leavesState =
        Reply::page("<title>reading</title><script>const found = [];"
                    "if (document.cookie.includes('jc=')) found.push('cookie');"
                    "try { if (sessionStorage.getItem('ss')) found.push('sessionStorage'); } catch (e) {}"
                    "try { if (localStorage.getItem('ls')) found.push('localStorage'); } catch (e) {}"
                    "if (window.name) found.push('name');"
                    "document.cookie = 'jc=1';"
                    "try { sessionStorage.setItem('ss', '1'); localStorage.setItem('ls', '1'); } catch (e) {}"
                    "window.name = 'wn';"
                    "document.title = 'left ' + (found.join(' ') || 'nothing found');</script>");
    leavesState.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sc=1")));
    const Reply loopsWhenLeft = Reply::page(fullPage(
        "<p>leave</p>", "<script>addEventListener('pagehide', () => { while (true) {} });</script>"));

    return {
        {"connection refused", Reply(), {fetchSecond, refuseSecondChannel}, false, false},
        {"no answer at all", Reply::of(Reply::Kind::NoAnswer), fetchSecond, false, false},
        // Shown as it arrives: what is still missing at the limit is given up.
        {"a body that trickles", trickle, fetchSecond, true, false},
        {"reset mid-body", Reply::of(Reply::Kind::ResetMidBody, QByteArray(300000, 'r')), fetchSecond, false,
         false},
        {"garbage bytes", Reply::page(garbage), fetchSecond, true, false},
        {"a 20 MB page", Reply::page("<html><body>" + QByteArray(20 << 20, 'm') + "</body></html>"),
         fetchSecond, true, false},
        {"a redirect loop", Reply::redirect("/redir.php"), fetchSecond, false, false},
        {"a redirect to file:", Reply::redirect("file:///etc/passwd"), fetchSecond, false, false},
        {"a redirect to a custom scheme", Reply::redirect("lumora-run://x"), fetchSecond, false, false},
        {"HTTP 404 with a body", Reply::page("<h1>not here</h1>", 404), fetchSecond, false, false},
        {"HTTP 503 with a body", Reply::page("<h1>later</h1>", 503), fetchSecond, false, false},
        {"dialogs in a loop",
         Reply::page("<script>for (let i = 0; i < 30; ++i) { alert(i); confirm(i); print(); }</script>"),
         fetchSecond, true, false},
        {"windows opened by script",
         Reply::page("<script>for (let i = 0; i < 30; ++i) window.open('http://127.0.0.1:9/' + i);</script>"),
         fetchSecond, true, false},
        {"nested frames", Reply::page(framesPage()), fetchSecond, true, false},
        {"a download", download, fetchSecond, false, false},
        {"every fetch control 50 times in one second", Reply::page("<p>latest</p>"), clickEveryControl, true,
         false},
        {"closing the window during a load", Reply::of(Reply::Kind::NoAnswer), closeWhileLoading, false,
         false},
        {"a script that loops after the page loaded",
         Reply::page(fullPage("<p>busy</p>", "<script>onload = () => setTimeout(() => { while (true) {} }, "
                                             "300);</script>")),
         fetchSecond, true, false},
        {"a script that loops at once after the page loaded",
         Reply::page(fullPage("<p>busy</p>", "<script>onload = () => setTimeout(() => { while (true) {} });"
                                             "</script>")),
         fetchSecond, true, false},
        {"a script that loops when the page is left", loopsWhenLeft, clickPageOnceShown, true, false},
        {"a script that loops when the page is left, the page untouched", loopsWhenLeft, fetchSecond, true,
         false},
        {"windows opened by script without end",
         Reply::page(fullPage("<p>popups</p>", "<script>setInterval(() => { for (let i = 0; i < 50; ++i) "
                                               "window.open('http://127.0.0.1:9/' + i); }, 0);</script>")),
         fetchSecond, true, false},
        {"a script in the head that never ends",
         Reply::page(fullPage("<p>never</p>", "<script>while (true) {}</script>")), fetchSecond, true, false},
        {"a page that asks to stay when left",
         Reply::page(fullPage("<p>stay</p>", "<script>onbeforeunload = e => { e.preventDefault(); "
                                             "return (e.returnValue = 'stay?'); };</script>")),
         clickPageOnceShown, true, false},
        {"a colour picker", Reply::page(fullPage("<input type=color style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a file picker", Reply::page(fullPage("<input type=file style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a date picker", Reply::page(fullPage("<input type=date style='width:100%;height:100%'>")),
         clickPageOnceShown, true, false},
        {"a password asked by the server", authentication, fetchSecond, false, false},
        {"a redirect to HTTPS with an untrusted certificate",
         Reply(),
         {fetchSecond, redirectToUntrustedTls},
         false,
         false},
        {"the storage APIs of pages",
         Reply::page(
             fullPage("<p>storage</p>",
                      "<script>"
                      "try { localStorage.setItem('a', 'b'); } catch (e) {}"
                      "try { indexedDB.open('db', 1).onupgradeneeded = e =>"
                      " e.target.result.createObjectStore('s'); } catch (e) {}"
                      "try { caches.open('c').then(c => c.put('/x', new Response('y'))); } catch (e) {}"
                      "try { navigator.serviceWorker.register('/sw.js'); } catch (e) {}"
                      "try { webkitRequestFileSystem(TEMPORARY, 1024,"
                      " fs => fs.root.getFile('f', {create: true})); } catch (e) {}"
                      "try { openDatabase('d', '1', 'd', 1024).transaction("
                      "t => t.executeSql('CREATE TABLE t (x)')); } catch (e) {}"
                      "</script>")),
         fetchSecond, true, false},
        {"downloads a click of the page starts again and again",
         Reply::page(fullPage("<p>flood</p>", "<script>onload = () => document.body.addEventListener('click',"
                                              " () => { " +
                                                  blobDownload + " });</script>")),
         clickPageOnceShown, true, true},
        {"downloads started without end", downloadFlood, fetchSecond, true, true},
        {"downloads started without end, three times in a row", downloadFlood, fetchSecond, true, true, 3},
        {"a download the page starts once loaded", downloadsOnLoad(1), lookAgainLater, true, false},
        // Fewer than the engine lets a script start in its first second.
        {"eight downloads the page starts at once when loaded", downloadsOnLoad(8), fetchTakenAway, true,
         false},
        {"downloads started without end in frames", Reply::page(fullPage("<p>flood</p>" + floodingFrames)),
         fetchSecond, true, true},
        {"a service worker that answers the origin's navigations",
         Reply::page(
             "<title>registering</title><script>navigator.serviceWorker.register('/sw.js', {scope: '/'})"
             ".then(() => navigator.serviceWorker.ready).then(() => document.title = 'left',"
             " () => document.title = 'left');</script>"),
         fetchSecondAgain, true, false},
        {"cookies, storage and the window's name left for the next page", leavesState, fetchSecondAgain, true,
         false},
        {"ArrayBuffers of 256 MB in a loop",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => { const kept = [];"
                              " setInterval(() => kept.push(new ArrayBuffer(256 << 20)), 0); };"
                              "</script>")),
         fetchSecond, true, false, 3},
        {"ArrayBuffers of 64 MB filled in a loop",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => { const kept = []; setInterval(() =>"
                              " kept.push(new Uint8Array(64 << 20).fill(1)), 0); };</script>")),
         fetchTakenAway, true, false, 3},
        {"a DOM that grows without end",
         Reply::page(fullPage("<p>bomb</p>",
                              "<script>onload = () => setInterval(() => {"
                              " for (let i = 0; i < 10000; ++i)"
                              " document.body.appendChild(document.createElement('div')); }, 0);"
                              "</script>")),
         fetchSecond, true, false},
        {"a reload once loaded", Reply::page("<body onload='location.reload()'><p>again</p></body>"),
         fetchSecond, true, false, 3},
        {"a refresh at once", Reply::page("<meta http-equiv=refresh content=0><p>again</p>"), fetchSecond,
         true, false, 3},
        {"a page that sends itself to schemes not shown as it loads",
         Reply::page("<p>stays</p><script>for (const to of ['mailto:someone@example.org', 'lumora-run://x',"
                     " URL.createObjectURL(new Blob(['b'])), 'qrc:/x']) location.href = to;</script>"),
         lookAgainLater, true, false},
        {"a page that sends itself to mailto: once loaded",
         Reply::page("<p>stays</p><script>onload = () => setTimeout(() =>"
                     " location.href = 'mailto:someone@example.org', 200);</script>"),
         lookAgainLater, true, false},
        {"the mouse's back and forward buttons over a page that moved on",
         Reply::page("<script>onload = () => setTimeout(() => location.href = '/frame', 1500);</script>"),
         mouseBackAndForward, true, false},
        {"the fetch's renderer killed while the service says nothing", Reply::of(Reply::Kind::NoAnswer),
         killFetchRenderer, false, false},
        {"a title set again and again",
         Reply::page(fullPage("<p>titles</p>",
                              "<script>onload = () => { let i = 0; setInterval(() => {"
                              " for (let j = 0; j < 1000; ++j) document.title = 't' + i++; },"
                              " 0); };</script>")),
         fetchSecond, true, true},
        {"a title set in a loop that never ends",
         Reply::page(fullPage("<p>titles</p>", "<script>onload = () => { let i = 0;"
                                               " while (true) document.title = 't' + i++; };</script>")),
         fetchSecond, true, true},
        {"console messages in a loop that never ends",
         Reply::page(fullPage("<p>console</p>", "<script>onload = () => { let i = 0;"
                                                " while (true) console.log('m' + i++); };</script>")),
         fetchSecond, true, true},
        {"a list opened over the window",
         Reply::page(fullPage("<select style='position:absolute;left:0;top:0;width:200px;height:30px'>"
                              "<option>one<option>two<option>three</select>")),
         openPagePopup, true, false},
        {"a date picker opened over the window",
         Reply::page(fullPage("<input type=date onclick='this.showPicker()'"
                              " style='position:absolute;left:0;top:0;width:200px;height:30px'>")),
         openPagePopup, true, false},
        {"a reload again and again", Reply::page("<script>setInterval(() => location.reload(), 0);</script>"),
         fetchSecond, true, false},
    };
}

} // namespace

int main(int argc, char *argv[])
{
    return runFaultTable(argc, argv, FAULTS_EDITION, scenarios);
}
