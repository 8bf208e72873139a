#include "browser/screenreader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace browser {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString screenReaderEnabled = QStringLiteral("ScreenReaderEnabled");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

ScreenReaderWatch::ScreenReaderWatch()
{
    QAccessible::installActivationObserver(this);

    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    session.connect(busService, busPath, properties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(statusChanged(QString, QVariantMap, QStringList)));
    QDBusMessage ask = QDBusMessage::createMethodCall(busService, busPath, properties, QStringLiteral("Get"));
    ask << statusInterface << screenReaderEnabled;
    // Not started for the asking: with no accessibility bus no screen reader
    // runs, and once started the bus makes Qt register every program with
    // it, blocking when its registry is slow to come up.
    ask.setAutoStartService(false);
    // Asked without waiting: start-up goes on, and the pages become readable
    // once the answer is in.
    auto *answer = new QDBusPendingCallWatcher(session.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError())
            setRunning(reply.value().variant().toBool());
        call->deleteLater();
    });
}

ScreenReaderWatch::~ScreenReaderWatch()
{
    QAccessible::removeActivationObserver(this);
}

void ScreenReaderWatch::statusChanged(const QString &interface, const QVariantMap &changed,
                                      const QStringList &)
{
    if (interface == statusInterface && changed.contains(screenReaderEnabled))
        setRunning(changed.value(screenReaderEnabled).toBool());
}

void ScreenReaderWatch::setRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    tellEngine();
}

void ScreenReaderWatch::accessibilityActiveChanged(bool active)
{
    // Qt tells every observer in turn, the engine after this one: the engine
    // is told otherwise once Qt is done.
    if (active && !running_)
        QTimer::singleShot(0, this, &ScreenReaderWatch::tellEngine);
}

void ScreenReaderWatch::tellEngine()
{
    // Tells the observers, the engine's among them; what Qt itself offers
    // assistive technology stays as it is, and so does the engine while Qt
    // is off.
    QAccessible::setActive(running_ && QAccessible::isActive());
}

} // namespace browser
