// SIGTERM and SIGINT (a session ending, `kill`, Ctrl+C in a terminal) as a close
// request from outside: the program ends as it does for a newer instance, with
// its settings saved, instead of dying where it stands.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace pricelet {

class TerminationRequest final : public QObject {
    Q_OBJECT
  public:
    // One per process: the signal handlers are process-wide.
    explicit TerminationRequest(QObject* parent = nullptr);
    ~TerminationRequest() override;

  signals:
    void requested();

  private:
    QSocketNotifier* notifier = nullptr;
};

}  // namespace pricelet
