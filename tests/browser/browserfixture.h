#pragma once

#include "browser/webbrowser.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSignalSpy>
#include <QUrl>

class QWidget;

// A page that ends by itself at once.
extern const QByteArray plainPage;

// What every test of the browser starts from: a shown, silent browser of its
// own with a recording desktop, a loopback server, and a record of what the
// engine would hand to the desktop unasked. Each test of a behaviour derives
// from it and adds its own test functions.
class BrowserFixture : public QObject
{
    Q_OBJECT
public:
    // Started as the programs start.
    static void initMain();

public slots:
    // Whatever the engine would hand to the desktop on its own arrives here.
    void handOverToDesktop(const QUrl &url) { handedOver_.append(url); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    // Navigates and waits for the navigation's completion, whatever its outcome.
    bool loadAndWait(const QString &url, const QString &headers = QString());
    QWidget *pageSurface() const;

    LoopbackServer *server_ = nullptr;
    RecordingDesktop *desktop_ = nullptr;
    browser::WebBrowser *browser_ = nullptr;
    QSignalSpy *completions_ = nullptr;
    QList<QUrl> handedOver_;
};
