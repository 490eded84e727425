/*
 * Exercises FailureGuard, which, while it lives, turns hardware faults on its own thread and
 * failed allocations into C++ exceptions; RunGuarded catches these and FailureText renders them as
 * messages. Real faults are provoked: integer and trapped floating-point errors, bad memory
 * accesses, an illegal instruction and an impossible allocation. Each must give its fixed text and
 * leave things ready for the next work. Nested guards and StandingFaultHandlers must restore the
 * signal actions and new handler they found. Death tests cover faults that must stay untranslated,
 * and a stack overflow that must be survived.
 */
#include <gtest/gtest.h>

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/failure_guard.h"
#include "support/sanitizer_build.h"

namespace pricelet {
namespace {

// What a guarded place does: run the work inside a guard, turn a failure into
// its text after the guard is gone. The empty text means the work succeeded.
std::string RunGuarded(const std::function<void()>& work) {
    std::exception_ptr failure;
    try {
        // The guard is a local of the try block, so unwinding destroys it before the catch block
        // runs.
        FailureGuard guard;
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    return FailureText(failure);
}

// The faults happen for real, also in a sanitizer build: left to the sanitizers,
// these would stop the process before the guard could see them.
#define DELIBERATE_FAULT __attribute__((no_sanitize("address", "undefined")))

// volatile keeps the compiler from folding or dropping the division, so the fault happens at run
// time.
DELIBERATE_FAULT void DivideIntegerByZero() {
    volatile int zero = 0;
    volatile int result = 1 / zero;
    (void)result;
}
// INT_MIN / -1 overflows int. Like division by zero, it is expected to give the operation result
// text.
DELIBERATE_FAULT void OverflowIntegerDivision() {
    volatile int smallest = INT_MIN;
    volatile int minusOne = -1;
    volatile int result = smallest / minusOne;
    (void)result;
}
DELIBERATE_FAULT void WriteThroughNull() {
    // Both the pointer and its target are volatile, so the store through null is really performed.
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}
DELIBERATE_FAULT void ReadFromBadAddress() {
    // A small non-null address, so the check does not depend on the pointer being exactly null.
    int* volatile pointer = reinterpret_cast<int*>(16);
    volatile int value = *pointer;
    (void)value;
}
void AllocateTooMuch() {
    // 2^52 bytes is far beyond what can be allocated, so operator new fails. volatile keeps the
    // new/delete pair from being removed.
    volatile std::size_t huge = std::size_t{1} << 52;
    void* memory = ::operator new(huge);
    ::operator delete(memory);
}
void ExecuteIllegalInstruction() {
    // __builtin_trap emits a trapping instruction, which is reported with the generic OS text.
    __builtin_trap();
}
DELIBERATE_FAULT void DivideFloatByZeroWithTraps() {
    // Floating-point exceptions do not trap by default; feenableexcept unmasks one so the
    // operation raises a signal.
    feenableexcept(FE_DIVBYZERO);
    volatile double zero = 0.0;
    volatile double result = 1.0 / zero;
    (void)result;
}
// 0/0 is the invalid operation. It maps to the undefined-error text, not the operation result one.
DELIBERATE_FAULT void InvalidFloatOperationWithTraps() {
    feenableexcept(FE_INVALID);
    volatile double zero = 0.0;
    volatile double result = zero / zero;
    (void)result;
}
DELIBERATE_FAULT void UnderflowFloatWithTraps() {
    // 1e-300 squared is below the smallest double, so it underflows. It is absent from the case
    // table and is used only to reach the untranslated-fault record.
    feenableexcept(FE_UNDERFLOW);
    volatile double tiny = 1e-300;
    volatile double result = tiny * tiny;
    (void)result;
}

struct FaultCase {
    const char* what;
    void (*work)();
    const char* text;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.what;
}

class FailureGuardFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The fault runs twice with normal work in between. If the signal stayed blocked or the handler
// was lost after the first fault, the second run would give a different result.
TEST_P(FailureGuardFaultTest, FaultBecomesItsTextAndTheNextWorkRunsNormally) {
    const FaultCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.work == AllocateTooMuch) {
        GTEST_SKIP() << "AddressSanitizer ends the program on an impossible allocation";
    }
#endif
    EXPECT_EQ(RunGuarded(c.work), c.text);
    int sum = 0;
    EXPECT_EQ(RunGuarded([&] { sum = 2 + 3; }), "");
    EXPECT_EQ(sum, 5);
    // The same fault again: the signal was not left blocked, nor the handler lost.
    EXPECT_EQ(RunGuarded(c.work), c.text);
}

// Guards inside standing handlers swap nothing, and still give every fault its text.
TEST_P(FailureGuardFaultTest, SameTextWithStandingHandlers) {
    const FaultCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.work == AllocateTooMuch) {
        GTEST_SKIP() << "AddressSanitizer ends the program on an impossible allocation";
    }
#endif
    StandingFaultHandlers standing;
    EXPECT_EQ(RunGuarded(c.work), c.text);
    int sum = 0;
    EXPECT_EQ(RunGuarded([&] { sum = 2 + 3; }), "");
    EXPECT_EQ(sum, 5);
    // The fault is caught by the inner RunGuarded, so the outer one sees a normal return and gives
    // the empty text.
    EXPECT_EQ(RunGuarded([&] { RunGuarded(c.work); }), "");
    EXPECT_EQ(RunGuarded(c.work), c.text);
}

// Integer division faults and the trapped float division share one text. The invalid float
// operation gets the undefined-error text instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureGuardFaultTest,
    ::testing::Values(
        FaultCase{"integer division by zero", DivideIntegerByZero,
                  "The operation result error occurred."},
        FaultCase{"integer division overflow", OverflowIntegerDivision,
                  "The operation result error occurred."},
        FaultCase{"null write", WriteThroughNull,
                  "The memory unlawful computer access error occurred."},
        FaultCase{"read from a bad address", ReadFromBadAddress,
                  "The memory unlawful computer access error occurred."},
        FaultCase{"failed allocation", AllocateTooMuch, "The memory allocating error occurred."},
        FaultCase{"illegal instruction", ExecuteIllegalInstruction, "OS error occurred."},
        FaultCase{"float division by zero, trapped", DivideFloatByZeroWithTraps,
                  "The operation result error occurred."},
        FaultCase{"invalid float operation, trapped", InvalidFloatOperationWithTraps,
                  "An undefined error occurred."}));

TEST(FailureText, TellsTheThreeKindsApart) {
    EXPECT_EQ(RunGuarded([] { throw std::runtime_error("the ticker went away"); }),
              "the ticker went away");
    EXPECT_EQ(RunGuarded([] { throw Exception::Algorithm; }), "The algorithm error occurred.");
    // A thrown value of unknown type gives UnknownErrorText's output, which ends with the calling
    // thread's id and the process id.
    const std::string unknown = RunGuarded([] { throw 42; });
    const std::string threads =
        "CurrentThread: " + std::to_string(gettid()) + ", MainThread: " + std::to_string(getpid());
    EXPECT_TRUE(unknown.ends_with(threads)) << unknown;
    // No fault record appears, because none follows an ordinary throw.
    EXPECT_EQ(unknown.find("ExceptionCode"), std::string::npos) << unknown;
    EXPECT_EQ(FailureText(nullptr), "");
}

TEST(FailureText, LongStandardMessagesAreCutTo255Characters) {
    const std::string message(300, 'm');
    // A 300-character what() message is cut to its first 255 characters.
    EXPECT_EQ(RunGuarded([&] { throw std::runtime_error(message); }), std::string(255, 'm'));
}

TEST(ErrorCodeText, HasATextForEveryValue) {
    // Values 0 to 6 are listed. -1, 99 and 6 itself all give the undefined-error text.
    const std::pair<int, const char*> table[] = {
        {0, "It ended normally."},
        {1, "The memory allocating error occurred."},
        {2, "The memory unlawful computer access error occurred."},
        {3, "The operation result error occurred."},
        {4, "The algorithm error occurred."},
        {5, "OS error occurred."},
        {6, "An undefined error occurred."},
        {-1, "An undefined error occurred."},
        {99, "An undefined error occurred."},
    };
    for (const auto& [value, text] : table) {
        EXPECT_EQ(ErrorCodeText(value), text) << value;
    }
}

TEST(UnknownErrorText, StartsWithTheLastErrorMessage) {
    // The text starts from the current errno's message, so ENOENT is set just before the call to
    // know the expected first line.
    errno = ENOENT;
    const std::string text = UnknownErrorText();
    EXPECT_TRUE(text.starts_with("No such file or directory\n")) << text;
}

TEST(UnknownErrorText, ShowsTheRecordOfAnUntranslatedFaultOnlyForThatFailure) {
    char expected[128];
    // The record prints the signal number and si_code as 16-digit hex, here SIGFPE and FPE_FLTUND
    // from the trapped underflow.
    std::snprintf(expected, sizeof expected, "\nExceptionCode: %016X, ExceptionFlags: %016X, ",
                  SIGFPE, FPE_FLTUND);
    const std::string untranslated = RunGuarded(UnderflowFloatWithTraps);
    EXPECT_NE(untranslated.find(expected), std::string::npos) << untranslated;
    EXPECT_NE(untranslated.find("NumberParameters: "), std::string::npos) << untranslated;

    // A later failure of unknown kind shows no record, nor does a plain call.
    const std::string later = RunGuarded([] { throw 42; });
    EXPECT_EQ(later.find("ExceptionCode"), std::string::npos) << later;
    EXPECT_EQ(UnknownErrorText().find("ExceptionCode"), std::string::npos);
}

// The C library adds a flag of its own when it installs an action; the flags a
// program chooses are compared.
bool SameAction(const struct sigaction& a, const struct sigaction& b) {
    constexpr int kChosen = SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND | SA_RESTART;
    return a.sa_sigaction == b.sa_sigaction && (a.sa_flags & kChosen) == (b.sa_flags & kChosen);
}

void NoteAllocationFailure() {
    throw std::runtime_error("outer new handler");
}

TEST(FailureGuard, NestedGuardsRestoreWhatTheyFound) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    // A new handler of the test's own is installed before any guard, so the test can check it is
    // put back afterwards.
    std::set_new_handler(NoteAllocationFailure);

    std::string innerText;
    std::string outerText = RunGuarded([&] {
        innerText = RunGuarded(WriteThroughNull);
        // The inner guard's teardown must restore the outer guard's handlers rather than those
        // from before both guards.
        DivideIntegerByZero();  // the outer guard still translates after the inner one ended
    });
    EXPECT_EQ(innerText, "The memory unlawful computer access error occurred.");
    EXPECT_EQ(outerText, "The operation result error occurred.");

    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_TRUE(SameAction(before, after));
    // set_new_handler returns the previous handler, so this line both reads it and clears it. The
    // value must be the test's own handler again.
    EXPECT_EQ(std::set_new_handler(nullptr), NoteAllocationFailure);
}

TEST(FailureGuard, FloatingPointStateSurvivesAFault) {
    // The rounding mode and trap mask are saved first. A fault must neither reset the toward-zero
    // mode nor leave the FE_INVALID trap enabled.
    const int rounding = fegetround();
    const int traps = fegetexcept();
    ASSERT_EQ(fesetround(FE_TOWARDZERO), 0);
    EXPECT_EQ(RunGuarded(InvalidFloatOperationWithTraps), "An undefined error occurred.");
    EXPECT_EQ(fegetround(), FE_TOWARDZERO);
    EXPECT_EQ(fegetexcept(), traps);
    // Puts the original rounding mode back so later tests are unaffected.
    fesetround(rounding);
}

// volatile sig_atomic_t is the type a signal handler may safely write to.
volatile sig_atomic_t forwarded = 0;
void NoteForwardedSignal(int, siginfo_t*, void*) {
    forwarded = 1;
}

TEST(FailureGuard, SignalSentByAnotherProcessGoesToTheHandlerBefore) {
    struct sigaction previous {};
    struct sigaction noting {};
    noting.sa_sigaction = NoteForwardedSignal;
    noting.sa_flags = SA_SIGINFO;
    // The noting handler is installed before the guard, so it is the handler the guard finds.
    sigaction(SIGSEGV, &noting, &previous);
    forwarded = 0;
    // raise delivers SIGSEGV without any faulting instruction. The guard passes it to the earlier
    // handler instead of throwing, so the work returns normally with empty text.
    EXPECT_EQ(RunGuarded([] { raise(SIGSEGV); }), "");
    EXPECT_EQ(forwarded, 1);
    sigaction(SIGSEGV, &previous, nullptr);
}

TEST(StandingFaultHandlers, StayBetweenGuardsAndRestoreWhatTheyFoundWhenTheyEnd) {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    std::set_new_handler(NoteAllocationFailure);
    {
        StandingFaultHandlers standing;
        struct sigaction installed {};
        sigaction(SIGSEGV, nullptr, &installed);
        // StandingFaultHandlers installs its own SIGSEGV action as soon as it is constructed.
        EXPECT_FALSE(SameAction(before, installed));
        EXPECT_EQ(RunGuarded(WriteThroughNull),
                  "The memory unlawful computer access error occurred.");
        struct sigaction between {};
        sigaction(SIGSEGV, nullptr, &between);
        // A guard opened and closed inside leaves the standing action in place.
        EXPECT_TRUE(SameAction(installed, between));
        // Only inside a guard does an allocation failure throw the guard's value.
        EXPECT_EQ(std::set_new_handler(NoteAllocationFailure), NoteAllocationFailure);
    }
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_TRUE(SameAction(before, after));
    EXPECT_EQ(std::set_new_handler(nullptr), NoteAllocationFailure);
}

TEST(StandingFaultHandlers, SignalSentWhileNoGuardIsOpenGoesToTheHandlerBefore) {
    struct sigaction previous {};
    struct sigaction noting {};
    noting.sa_sigaction = NoteForwardedSignal;
    noting.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &noting, &previous);
    {
        StandingFaultHandlers standing;
        forwarded = 0;
        // Outside any guard, the standing handler passes the signal to the earlier handler.
        raise(SIGSEGV);
        EXPECT_EQ(forwarded, 1);
        forwarded = 0;
        EXPECT_EQ(RunGuarded([] { raise(SIGSEGV); }), "");
        EXPECT_EQ(forwarded, 1);
    }
    sigaction(SIGSEGV, &previous, nullptr);
}

// Each frame holds a 512-byte volatile array and adds frame[0] after the call, so the recursion
// cannot become a loop. stopAt is volatile -1 while depth only grows, so the recursion runs until
// the stack overflows.
int Recurse(int depth) {
    static volatile int stopAt = -1;
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == stopAt) {
        return 0;
    }
    return Recurse(depth + 1) + frame[0];
}

TEST(FailureGuardDeathTest, StackOverflowIsTheAlgorithmError) {
    // The threadsafe style re-runs the test binary for the child instead of using a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if the overflow gave the algorithm text and a later fault was still
    // translated. That shows the guard recovered from running out of stack.
    EXPECT_EXIT(
        {
            const std::string text = RunGuarded([] { Recurse(0); });
            const std::string next = RunGuarded(DivideIntegerByZero);
            std::fprintf(stderr, "[%s][%s]", text.c_str(), next.c_str());
            std::_Exit(text == "The algorithm error occurred." &&
                               next == "The operation result error occurred."
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FailureGuardDeathTest, FaultOnAnotherThreadIsNotTranslated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto faultOnAnotherThread = [] {
        FailureGuard guard;
        // The fault happens on a new thread, where no guard is in force. Left untranslated, it
        // ends the process before _Exit(0) is reached.
        std::thread(WriteThroughNull).join();
        std::_Exit(0);
    };
    // Untranslated, the fault reaches whoever handled it before: the system's
    // default, or the address sanitizer's report in such a build.
    if (testing::kSanitizerBuild) {
        EXPECT_DEATH(faultOnAnotherThread(), "AddressSanitizer: SEGV");
    } else {
        EXPECT_EXIT(faultOnAnotherThread(), ::testing::KilledBySignal(SIGSEGV), "");
    }
}

// A fault inside a library's code (the C library here; in the program, Qt's or
// the web engine's) is not turned into an exception: that code cannot be left by
// a throw without skipping its own clean-up, a held lock say. It gets the default
// action, a crash with its core dump, while a fault in the program's own code is
// still translated.
TEST(FailureGuardDeathTest, FaultInsideALibraryIsNotTranslated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto faultInTheCLibrary = [] {
        const std::string own = RunGuarded(WriteThroughNull);
        if (own != "The memory unlawful computer access error occurred.") {
            std::_Exit(2);
        }
        RunGuarded([] {
            // strlen reads from address 16, so the fault occurs inside the C library's own code.
            const char* volatile bad = reinterpret_cast<const char*>(16);
            volatile std::size_t length = std::strlen(bad);
            (void)length;
        });
        std::_Exit(0);
    };
    if (testing::kSanitizerBuild) {
        EXPECT_DEATH(faultInTheCLibrary(), "AddressSanitizer");
    } else {
        EXPECT_EXIT(faultInTheCLibrary(), ::testing::KilledBySignal(SIGSEGV), "");
    }
}

// Standing handlers change nothing for a fault outside every guard: it gets the
// action that was there before, here the default crash.
TEST(FailureGuardDeathTest, WithStandingHandlersAFaultOutsideAGuardIsNotTranslated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto faultBetweenGuards = [] {
        StandingFaultHandlers standing;
        if (RunGuarded(WriteThroughNull) != "The memory unlawful computer access error occurred.") {
            std::_Exit(2);
        }
        // Called directly, outside any guard, while the standing handlers are still installed.
        WriteThroughNull();
        std::_Exit(0);
    };
    if (testing::kSanitizerBuild) {
        EXPECT_DEATH(faultBetweenGuards(), "AddressSanitizer: SEGV");
    } else {
        EXPECT_EXIT(faultBetweenGuards(), ::testing::KilledBySignal(SIGSEGV), "");
    }
}

}  // namespace
}  // namespace pricelet
