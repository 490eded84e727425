#include "window/qt/due_timer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace pricelet {

DueTimer::DueTimer(QObject* parent) : QObject(parent) {
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, this, &DueTimer::timeout);
#if defined(__linux__)
    bootClockTimer = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (bootClockTimer >= 0) {
        expiry = new QSocketNotifier(bootClockTimer, QSocketNotifier::Read, this);
        connect(expiry, &QSocketNotifier::activated, this, &DueTimer::OnExpired);
    }
#endif
}

DueTimer::~DueTimer() {
#if defined(__linux__)
    if (bootClockTimer >= 0) {
        delete expiry;
        ::close(bootClockTimer);
    }
#endif
}

void DueTimer::Start(std::uint32_t ms) {
#if defined(__linux__)
    if (bootClockTimer >= 0) {
        itimerspec wake{};
        wake.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        // An all-zero time would disarm the timer: "now" is the next nanosecond.
        wake.it_value.tv_nsec = ms == 0 ? 1 : static_cast<long>(ms % 1000) * 1000000L;
        // Replacing the time also forgets an expiry not yet read.
        if (timerfd_settime(bootClockTimer, 0, &wake, nullptr) == 0) {
            return;
        }
    }
#endif
    fallback.start(static_cast<int>(std::min<std::uint32_t>(ms, INT32_MAX)));
}

void DueTimer::Stop() {
    fallback.stop();
#if defined(__linux__)
    if (bootClockTimer >= 0) {
        const itimerspec disarmed{};
        timerfd_settime(bootClockTimer, 0, &disarmed, nullptr);
    }
#endif
}

void DueTimer::OnExpired() {
#if defined(__linux__)
    std::uint64_t expirations = 0;
    // Nothing to read: the expiry was replaced or stopped after the event loop
    // saw it.
    if (::read(bootClockTimer, &expirations, sizeof expirations) != sizeof expirations) {
        return;
    }
    emit timeout();
#endif
}

}  // namespace pricelet
