#include "desktop/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pricelet {

namespace {

// The highest descriptor number a fallback must mark, read before fork.
int DescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 1 << 20) {
        return 1 << 20;
    }
    return static_cast<int>(limit.rlim_cur);
}

// Everything above standard error is closed by the exec: the program's sockets,
// shared memory and pipes (the web engine's among them) are none of the started
// program's business. Marked rather than closed, so that the exec's report pipe
// still works until the exec succeeds. Async-signal-safe calls only.
void MarkDescriptorsCloseOnExec(int limit) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (int fd = 3; fd < limit; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) {
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
}

// Blocked and ignored signals survive an exec; the started program begins with
// none of ours.
void ResetSignals() {
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            ::sigaction(signal, &byDefault, nullptr);
        }
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

bool PosixProcessLauncher::StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) {
        return false;
    }
    // Everything the children need is prepared before fork: after it, only
    // async-signal-safe calls are allowed in a multi-threaded process.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int descriptorLimit = DescriptorLimit();

    // The grandchild reports a failed exec through a close-on-exec pipe: a
    // successful exec closes it with nothing written.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // Detached means from our streams and folder too: a caller that
            // reads our output through a pipe would otherwise wait for the
            // started program's end as well, and our folder could never be
            // unmounted while it runs.
            const int null = ::open("/dev/null", O_RDWR);
            if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
                ::dup2(null, STDERR_FILENO) < 0 || ::chdir("/") != 0) {
                const int error = errno;
                [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
                ::_exit(127);
            }
            if (null > STDERR_FILENO) {
                ::close(null);
            }
            MarkDescriptorsCloseOnExec(descriptorLimit);
            ResetSignals();
            ::execvp(args[0], args.data());
            const int error = errno;
            [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t got;
    while ((got = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace pricelet
