// The application object whose every event is handled inside a failure guard: a
// failure while handling one event is reported and the program goes on.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

namespace pricelet {

class GuardedApplication final : public QApplication {
  public:
    using FailureHandler = std::function<void(const std::string& text)>;

    GuardedApplication(int& argc, char** argv);

    // Receives the report text of each failure; without a handler failures are
    // only swallowed.
    void SetFailureHandler(FailureHandler handler) { failureHandler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    FailureHandler failureHandler;
};

}  // namespace pricelet
