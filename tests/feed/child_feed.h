#pragma once

// The pricelet-feed program run as a child process, for what only a process
// shows: its command line, its log, its signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace pricelet::feed::testing {

class ChildFeed {
  public:
    // `launcher`, when given, is a program and its arguments that run the
    // feed (found on PATH), such as a tracer.
    explicit ChildFeed(std::vector<std::string> args, std::vector<std::string> launcher = {}) {
        int outPipe[2], errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        args.insert(args.begin(), PRICELET_FEED_TEST_PROGRAM);
        args.insert(args.begin(), launcher.begin(), launcher.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        out = outPipe[0];
        err = errPipe[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
        fcntl(err, F_SETFL, O_NONBLOCK);
    }

    ~ChildFeed() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(out);
        close(err);
    }

    // Reads standard output until `line` has appeared or the time is up.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            if (stdoutText.find(line + "\n") != std::string::npos) {
                return true;
            }
            if (Exited(std::chrono::milliseconds(0))) {
                Drain();
                return stdoutText.find(line + "\n") != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The address printed for `role` ("vendor" → "http://127.0.0.1:PORT").
    std::string Address(const std::string& role) const {
        const std::string key = "pricelet-feed: " + role + " ";
        const auto at = stdoutText.find(key);
        if (at == std::string::npos) {
            return {};
        }
        return stdoutText.substr(at + key.size(), stdoutText.find('\n', at) - at - key.size());
    }

    int Port(const std::string& role) const {
        const std::string address = Address(role);
        return address.empty() ? 0 : std::stoi(address.substr(address.rfind(':') + 1));
    }

    void Signal(int signal) const { kill(pid, signal); }
    pid_t Pid() const { return pid; }

    // True once the child has ended within `limit`; its status in Status().
    bool Exited(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (exited) {
                return true;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                this->status = status;
                Drain();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    bool Started() const { return pid > 0; }

    const std::string& Stdout() {
        Drain();
        return stdoutText;
    }
    const std::string& Stderr() {
        Drain();
        return stderrText;
    }

  private:
    void Drain() {
        char buffer[4096];
        for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) {
            stdoutText.append(buffer, static_cast<std::size_t>(n));
        }
        for (ssize_t n; (n = read(err, buffer, sizeof buffer)) > 0;) {
            stderrText.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t pid = -1;
    int out = -1, err = -1;
    bool exited = false;
    int status = 0;
    std::string stdoutText, stderrText;
};

inline std::vector<std::string> FreePortArgs() {
    return {"--vendor-port",   "0", "--news-port",     "0", "--mtgox-port", "0",
            "--btcchina-port", "0", "--coindesk-port", "0"};
}

}  // namespace pricelet::feed::testing
