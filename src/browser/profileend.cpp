#include "browser/profileend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace browser::profileend {

namespace {

// A download a page started reaches its profile within milliseconds of the
// page's end; once none has come for this long, none is on its way.
constexpr std::chrono::milliseconds downloadsArrived{200};

// Holds the profiles whose browsers may have gone; the last word on each is
// the download guard's, or endAll()'s.
class Holder final : public QObject
{
    Q_OBJECT
public:
    void hold(QWebEngineProfile *profile)
    {
        profile->setParent(this);
        connect(profile, &QWebEngineProfile::downloadRequested, this, &Holder::downloadArrived);
    }
    QList<QWebEngineProfile *> held() const
    {
        return findChildren<QWebEngineProfile *>(Qt::FindDirectChildrenOnly);
    }

signals:
    void downloadArrived();
};

Holder *holder = nullptr;

// Before the engine's own: post routines run last added first, and the
// engine adds its own as it makes its first profile, before this.
void deleteHeld()
{
    if (holder)
        qDeleteAll(holder->held());
}

} // namespace

void outliveBrowser(QWebEngineProfile *profile)
{
    if (!holder) {
        holder = new Holder;
        qAddPostRoutine(deleteHeld);
    }
    holder->hold(profile);
}

void endAll(std::chrono::milliseconds limit)
{
    if (!holder || holder->held().isEmpty())
        return;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(downloadsArrived);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(holder, &Holder::downloadArrived, &quiet, qOverload<>(&QTimer::start));
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    quiet.start();
    loop.exec();
    // What the engine posts as it takes a profile down runs in the next turn.
    qDeleteAll(holder->held());
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace browser::profileend

#include "profileend.moc"
