#include "tests/support/testhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHostAddress>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>

QString refusingHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

MessageBoxCloser::MessageBoxCloser(By by, std::function<void(QMessageBox *)> inspect)
{
    poll_.setInterval(20);
    connect(&poll_, &QTimer::timeout, this, [this, by, inspect = std::move(inspect)] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll_.stop();
        inspect(box);
        if (by == By::Ok)
            box->button(QMessageBox::Ok)->click();
        else if (by == By::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
    });
    poll_.start();
}
