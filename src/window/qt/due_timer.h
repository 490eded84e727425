// The window's timer: one wake at a time, at the moment the next piece of work
// is due. It runs on the clock the jobs are timed by, which goes on counting
// while the machine sleeps, so a job that fell due during a suspend runs as the
// machine wakes rather than a whole period later.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

class QSocketNotifier;

namespace pricelet {

class DueTimer final : public QObject {
    Q_OBJECT
  public:
    explicit DueTimer(QObject* parent = nullptr);
    ~DueTimer() override;
    DueTimer(const DueTimer&) = delete;
    DueTimer& operator=(const DueTimer&) = delete;

    // Wakes once, `ms` from now; replaces the wake set before.
    void Start(std::uint32_t ms);
    void Stop();

  signals:
    void timeout();

  private:
    void OnExpired();

    // Linux: a timer on the boot clock, read through the event loop. Elsewhere,
    // or where none can be made, Qt's own timer (which stands still in a
    // suspend).
    int bootClockTimer = -1;
    QSocketNotifier* expiry = nullptr;
    QTimer fallback;
};

}  // namespace pricelet
