#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QWebEnginePage;

namespace browser {

// Whether a page still answers: asked with a script that does nothing, each
// time it is looked at, unless the last question is still out.
class ResponsivenessWatch final : public QObject
{
    Q_OBJECT
public:
    // How long a page may take to answer before it counts as stuck (a loop,
    // also one run as it is left).
    static constexpr std::chrono::milliseconds allowance{1000};

    using QObject::QObject;

    // Nothing has been asked yet.
    void reset();
    // Asks the page, or sees how long the question has been out: false once
    // it has been for longer than the allowance.
    bool stillAnswers(QWebEnginePage *page);

private:
    QElapsedTimer sinceAsked_;
    int question_ = 0;
    bool unanswered_ = false;
};

} // namespace browser
