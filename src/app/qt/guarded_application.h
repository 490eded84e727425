// The application object whose every event is handled inside a failure guard: a
// failure while handling one event is reported and the program goes on.
#pragma once

#include <QApplication>
#include <functional>
#include <optional>
#include <string>

#include "app/failure_guard.h"

namespace pricelet {

class GuardedApplication final : public QApplication {
  public:
    using FailureHandler = std::function<void(const std::string& text)>;

    GuardedApplication(int& argc, char** argv);

    // Receives the report text of each failure; without a handler failures are
    // only swallowed.
    void SetFailureHandler(FailureHandler handler) { failureHandler = std::move(handler); }

    // From now on the guard of each event swaps no signal handlers: they stay
    // installed between events. Called once the web engine has set itself up,
    // since that set-up may replace the handlers of the whole process.
    void KeepFaultHandlersStanding() { standingHandlers.emplace(); }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    FailureHandler failureHandler;
    std::optional<StandingFaultHandlers> standingHandlers;
};

}  // namespace pricelet
