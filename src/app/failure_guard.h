// Failures inside guarded work become readable English texts instead of ending
// the program. Inside a FailureGuard, processor faults (bad memory access,
// arithmetic traps, illegal instructions, stack overflow) and failed allocations
// are thrown as Exception::ExceptionProcessor2Error values.
#pragma once

#include <exception>
#include <string>

namespace pricelet {

namespace Exception {
enum ExceptionProcessor2Error : int {
    Normal = 0,
    MemoryAllocation = 1,
    MemoryAccess = 2,
    OperationResult = 3,
    Algorithm = 4,
    OsError = 5,
    FloatInvalid = 6,
};
}  // namespace Exception

// "It ended normally." ... "OS error occurred."; "An undefined error occurred."
// for every value outside 0 to 5.
std::string ErrorCodeText(int value);

// The text for a failure of unknown kind: the system's message for the last
// error number, then the fault record line when the failure was a processor
// fault the guard saw but did not translate, then the thread line.
std::string UnknownErrorText();

// The text that reports the failure held by `failure`: a standard exception's
// what(), an ExceptionProcessor2Error's ErrorCodeText, UnknownErrorText otherwise.
std::string FailureText(std::exception_ptr failure);

// For its lifetime, translates processor faults and failed allocations into
// thrown ExceptionProcessor2Error values; restores what it found (signal
// handlers, new handler, floating-point state, alternate signal stack) on every
// way out. Guards nest. Only one thread may use guards; a fault on any other
// thread, and a fault whose instruction is not in the executable's own code (in
// a shared library such as the C library, Qt or the web engine), is left to
// whatever handled it before: by default a crash with its core dump.
//
// Float traps are not switched on: floating-point exceptions stay masked as the
// program found them, so 1.0 / 0.0 is infinity, as it always was. Should a trap
// be unmasked, its fault is translated like any other.
//
// Entering and leaving a guard swaps the fault handlers, the alternate stack and
// the new handler: about ten system calls. Where guards come and go with every
// event, StandingFaultHandlers keeps the handlers installed between them instead.
class FailureGuard {
  public:
    FailureGuard();
    ~FailureGuard();
    FailureGuard(const FailureGuard&) = delete;
    FailureGuard& operator=(const FailureGuard&) = delete;

  private:
    struct Saved;
    Saved* saved;
};

// For its lifetime, the fault handlers and the alternate signal stack stay
// installed on the thread that made it, so that a guard on that thread only
// counts itself in and keeps the new handler and the floating-point state: no
// system call. A fault while no guard is open is passed on to what handled it
// before, as without any guard. Made and ended outside every guard; restores the
// actions and the stack it found when it ends. Something that replaces the
// handlers meanwhile (a library's own set-up) wins: make it once such set-up is
// done.
class StandingFaultHandlers {
  public:
    StandingFaultHandlers();
    ~StandingFaultHandlers();
    StandingFaultHandlers(const StandingFaultHandlers&) = delete;
    StandingFaultHandlers& operator=(const StandingFaultHandlers&) = delete;
};

}  // namespace pricelet
