#include "editions/programengine.h"

#include "browser/enginestart.h"
#include "browser/profileend.h"
#include "browser/screenreader.h"
#include "editions/enginelossnotice.h"

#include <QWidget>

#include <utility>

namespace editions {

namespace {

class ProgramEngineStart final : public app::ProgramEngine
{
public:
    explicit ProgramEngineStart(browser::EngineStart start) : start_(std::move(start)) {}

    QProcessEnvironment startEnvironment() const override { return start_.startEnvironment(); }
    std::unique_ptr<QObject> followScreenReader() const override
    {
        return std::make_unique<browser::ScreenReaderWatch>();
    }
    std::unique_ptr<QObject> watchWindow(QWidget &window) const override
    {
        return std::make_unique<EngineLossNotice>(window);
    }
    void endWindow(std::unique_ptr<QWidget> window) const override;

private:
    browser::EngineStart start_;
};

void ProgramEngineStart::endWindow(std::unique_ptr<QWidget> window) const
{
    // The pages go with the window; their profiles once their downloads have settled.
    window.reset();
    browser::profileend::endAll(endingLimit);
}

} // namespace

std::unique_ptr<app::ProgramEngine> startProgramEngine()
{
    browser::EngineStart start = browser::prepareEngine();
    if (!start.isValid())
        return nullptr;
    return std::make_unique<ProgramEngineStart>(std::move(start));
}

} // namespace editions
