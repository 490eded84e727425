#include "app/failure_guard.h"

#include <fenv.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "common/text.h"

// Set by the linker: the start of the executable's image and the end of its code.
extern "C" const char __executable_start[];
extern "C" const char etext[];

namespace pricelet {
namespace {

// Processor faults are turned into exceptions by throwing from the signal
// handler. The code that faults is compiled with -fnon-call-exceptions, so the
// unwinder can leave the handler through the kernel's signal frame and run the
// cleanups of the faulting function; SA_NODEFER keeps the signal unblocked once
// the handler is left that way.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kSignalCount = std::size(kFaultSignals);

// Stack overflow is reported from a stack of its own, large enough for the
// unwinder's work.
constexpr std::size_t kAlternateStackBytes = 256 * 1024;

// A fault the table below does not translate (a float underflow, say): it
// reaches the guarded place as a failure of unknown kind, carrying its record.
struct UntranslatedFault {
    int signal;
    int code;
    std::uintptr_t address;
};

// What was in force before the outermost guard, for signals that are not ours
// to translate (sent by another process, or raised on another thread).
struct Outer {
    int depth = 0;
    // The handlers stay installed between guards (StandingFaultHandlers).
    bool standing = false;
    pthread_t thread{};
    struct sigaction actions[kSignalCount] {};
    bool ownStack = false;
    stack_t previousStack{};
};
Outer outer;
std::unique_ptr<char[]> alternateStack;

std::size_t SignalIndex(int signal) {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kFaultSignals[i] == signal) {
            return i;
        }
    }
    return 0;
}

bool IsStackOverflow(const siginfo_t* info, const void* context) {
#if defined(__x86_64__)
    const auto* machine = static_cast<const ucontext_t*>(context);
    const auto stackPointer = static_cast<std::uintptr_t>(machine->uc_mcontext.gregs[REG_RSP]);
    const auto faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // Pushing onto a full stack faults just below the stack pointer.
    constexpr std::uintptr_t kReach = 64 * 1024;
    return faultAddress < stackPointer + kReach && faultAddress + kReach > stackPointer;
#else
    (void)info;
    (void)context;
    return false;
#endif
}

// The grouping of faults: memory access 2, arithmetic 3, stack 4, paging and
// illegal instructions 5, invalid float operations 6.
std::optional<Exception::ExceptionProcessor2Error> Translate(int signal, const siginfo_t* info,
                                                             const void* context) {
    switch (signal) {
        case SIGSEGV:
            return IsStackOverflow(info, context) ? Exception::Algorithm : Exception::MemoryAccess;
        case SIGBUS:
            // Misalignment is an access fault; a mapped file that is gone is a paging one.
            return info->si_code == BUS_ADRALN ? Exception::MemoryAccess : Exception::OsError;
        case SIGILL:
            return Exception::OsError;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV:
                case FPE_INTOVF:
                case FPE_FLTDIV:
                case FPE_FLTOVF:
                case FPE_FLTRES:
                    return Exception::OperationResult;
                case FPE_FLTINV:
                    return Exception::FloatInvalid;
                case FPE_FLTSUB:
                    return Exception::MemoryAccess;
                default:
                    return std::nullopt;
            }
        default:
            return std::nullopt;
    }
}

void ForwardToOuter(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = outer.actions[SignalIndex(signal)];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
        }
        return;
    }
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    if (previous.sa_handler == SIG_DFL) {
        // What would have happened without any guard.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    previous.sa_handler(signal);
}

// Whether the faulting instruction is the program's own code. Only that code is
// built to be left by a throw from a fault; a library's C code (Qt's, the web
// engine's, the C library's) may hold a lock or be half-way through a change
// that no unwinding would undo.
bool FaultInOwnCode(const void* context) {
#if defined(__x86_64__)
    const auto* machine = static_cast<const ucontext_t*>(context);
    const auto instruction = static_cast<std::uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    const auto* machine = static_cast<const ucontext_t*>(context);
    const auto instruction = static_cast<std::uintptr_t>(machine->uc_mcontext.pc);
#else
    (void)context;
    return true;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
    // The linker marks where the executable's image begins and its code ends.
    const auto begin = reinterpret_cast<std::uintptr_t>(__executable_start);
    const auto end = reinterpret_cast<std::uintptr_t>(etext);
    return instruction >= begin && instruction < end;
#endif
}

void OnFault(int signal, siginfo_t* info, void* context) {
    // Sent by another process, or a fault of another thread: not ours. A fault
    // in a library's code takes whatever action was there before the guard: by
    // default a crash with its core dump, which is the honest result.
    // Between guards, standing handlers see the fault as no guard would.
    if (info->si_code <= 0 || outer.depth == 0 || !pthread_equal(pthread_self(), outer.thread) ||
        !FaultInOwnCode(context)) {
        ForwardToOuter(signal, info, context);
        return;
    }
    if (const auto value = Translate(signal, info, context)) {
        throw *value;
    }
    throw UntranslatedFault{signal, info->si_code, reinterpret_cast<std::uintptr_t>(info->si_addr)};
}

void OnAllocationFailure() {
    throw Exception::MemoryAllocation;
}

std::string LastErrorMessage() {
    const int error = errno;
    char buffer[256];
    // GNU strerror_r: the message may or may not be put into the buffer.
    const char* message = strerror_r(error, buffer, sizeof buffer);
    return message == nullptr ? std::string() : std::string(message) + "\n";
}

std::string UnknownErrorTextWith(const UntranslatedFault* fault) {
    std::string text = LastErrorMessage();
    if (fault != nullptr) {
        // Windows' record fields, filled from the signal: its number, its code,
        // the address it names; the signal carries no further parameters.
        char record[160];
        std::snprintf(record, sizeof record,
                      "\nExceptionCode: %016" PRIXPTR ", ExceptionFlags: %016" PRIXPTR
                      ", ExceptionAddress: %016" PRIXPTR ", NumberParameters: %016" PRIXPTR "\n",
                      static_cast<std::uintptr_t>(fault->signal),
                      static_cast<std::uintptr_t>(static_cast<unsigned>(fault->code)),
                      fault->address, std::uintptr_t{0});
        text += record;
    }
    char threads[64];
    std::snprintf(threads, sizeof threads, "CurrentThread: %ld, MainThread: %ld",
                  static_cast<long>(gettid()), static_cast<long>(getpid()));
    return text + threads;
}

}  // namespace

std::string ErrorCodeText(int value) {
    switch (value) {
        case Exception::Normal:
            return "It ended normally.";
        case Exception::MemoryAllocation:
            return "The memory allocating error occurred.";
        case Exception::MemoryAccess:
            return "The memory unlawful computer access error occurred.";
        case Exception::OperationResult:
            return "The operation result error occurred.";
        case Exception::Algorithm:
            return "The algorithm error occurred.";
        case Exception::OsError:
            return "OS error occurred.";
        default:
            return "An undefined error occurred.";
    }
}

std::string UnknownErrorText() {
    // The record shown is only ever that of the failure being handled right now.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const UntranslatedFault& fault) {
            return UnknownErrorTextWith(&fault);
        } catch (...) {
        }
    }
    return UnknownErrorTextWith(nullptr);
}

std::string FailureText(std::exception_ptr failure) {
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& exception) {
        // A framework's message buffer holds 255 characters.
        return Utf8Prefix(DecodeUtf8Lossy(exception.what()), 255);
    } catch (Exception::ExceptionProcessor2Error value) {
        return ErrorCodeText(value);
    } catch (const UntranslatedFault& fault) {
        return UnknownErrorTextWith(&fault);
    } catch (...) {
        return UnknownErrorTextWith(nullptr);
    }
}

namespace {

// Installs the alternate stack when the thread has none and the translating
// actions, keeping what was there before as the outer state.
void InstallOuterHandlers() {
    if (!alternateStack) {
        alternateStack = std::make_unique<char[]>(kAlternateStackBytes);
    }
    outer.thread = pthread_self();
    stack_t current{};
    sigaltstack(nullptr, &current);
    outer.ownStack = (current.ss_flags & SS_DISABLE) != 0;
    if (outer.ownStack) {
        outer.previousStack = current;
        stack_t ours{};
        ours.ss_sp = alternateStack.get();
        ours.ss_size = kAlternateStackBytes;
        sigaltstack(&ours, nullptr);
    }
}

struct sigaction TranslatingAction() {
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return action;
}

void RestoreOuterStack() {
    if (outer.ownStack) {
        sigaltstack(&outer.previousStack, nullptr);
        outer.ownStack = false;
    }
}

// Standing handlers serve guards on their own thread; a guard elsewhere swaps
// handlers as usual (and is not translated there, being on another thread).
bool StandingOnThisThread() {
    return outer.standing && pthread_equal(pthread_self(), outer.thread);
}

}  // namespace

struct FailureGuard::Saved {
    struct sigaction actions[kSignalCount] {};
    std::new_handler newHandler = nullptr;
    fenv_t floatEnvironment{};
    bool swapped = false;
};

FailureGuard::FailureGuard() : saved(nullptr) {
    auto state = std::make_unique<Saved>();
    fegetenv(&state->floatEnvironment);
    state->swapped = !StandingOnThisThread();
    if (state->swapped) {
        if (outer.depth == 0) {
            InstallOuterHandlers();
        }
        const struct sigaction action = TranslatingAction();
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            sigaction(kFaultSignals[i], &action, &state->actions[i]);
            if (outer.depth == 0) {
                outer.actions[i] = state->actions[i];
            }
        }
    }
    state->newHandler = std::set_new_handler(OnAllocationFailure);
    ++outer.depth;
    saved = state.release();
}

FailureGuard::~FailureGuard() {
    --outer.depth;
    std::set_new_handler(saved->newHandler);
    if (saved->swapped) {
        for (std::size_t i = 0; i < kSignalCount; ++i) {
            sigaction(kFaultSignals[i], &saved->actions[i], nullptr);
        }
    }
    // A fault handler starts with a fresh floating-point state and is left by a
    // throw, so the state the work ran with is put back here.
    fesetenv(&saved->floatEnvironment);
    if (saved->swapped && outer.depth == 0) {
        RestoreOuterStack();
    }
    delete saved;
}

StandingFaultHandlers::StandingFaultHandlers() {
    if (outer.standing || outer.depth != 0) {
        // Inside a guard, or standing already: the guards swap as before.
        return;
    }
    InstallOuterHandlers();
    const struct sigaction action = TranslatingAction();
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kFaultSignals[i], &action, &outer.actions[i]);
    }
    outer.standing = true;
}

StandingFaultHandlers::~StandingFaultHandlers() {
    if (!outer.standing || !pthread_equal(pthread_self(), outer.thread)) {
        return;
    }
    outer.standing = false;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        sigaction(kFaultSignals[i], &outer.actions[i], nullptr);
    }
    RestoreOuterStack();
}

}  // namespace pricelet
