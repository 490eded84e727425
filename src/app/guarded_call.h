// One guarded call: the work runs inside a FailureGuard, and a failure becomes
// its report text for the caller to show, instead of ending the program.
#pragma once

#include <exception>
#include <string>

#include "app/failure_guard.h"

namespace pricelet {

// Runs `work` inside a FailureGuard and answers what it answered. When it
// throws or faults, `onFailure` receives the failure's report text once the
// guard is gone, and its answer is returned instead.
template <typename Work, typename OnFailure>
auto RunGuarded(Work&& work, OnFailure&& onFailure) -> decltype(work()) {
    std::exception_ptr failure;
    try {
        FailureGuard guard;
        return work();
    } catch (...) {
        failure = std::current_exception();
    }
    return onFailure(FailureText(failure));
}

}  // namespace pricelet
