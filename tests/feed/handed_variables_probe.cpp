// Loaded into pricelet-feed with LD_PRELOAD: ends it (status 70) when it
// unsets a socket activation variable (LISTEN_PID, LISTEN_FDS,
// LISTEN_FDNAMES) after it has started a thread, which may be reading the
// environment at that moment.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> threadStarted{false};

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create create = Next<Create>("pthread_create");
    threadStarted = true;
    return create(thread, attributes, start, argument);
}

extern "C" int unsetenv(const char* name) noexcept {
    using Unset = int (*)(const char*);
    static const Unset unset = Next<Unset>("unsetenv");
    if (threadStarted && std::strncmp(name, "LISTEN_", 7) == 0) {
        static constexpr char kMessage[] = "unsetenv(LISTEN_...) after a thread started\n";
        [[maybe_unused]] const ssize_t written = write(2, kMessage, sizeof kMessage - 1);
        _exit(70);
    }
    return unset(name);
}
