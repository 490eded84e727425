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
    explicit ChildFeed(std::vector<std::string> args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), PRICELET_FEED_TEST_PROGRAM);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        fcntl(err_, F_SETFL, O_NONBLOCK);
    }

    ~ChildFeed() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // Reads standard output until `line` has appeared or the time is up.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            if (stdout_.find(line + "\n") != std::string::npos) {
                return true;
            }
            if (Exited(std::chrono::milliseconds(0))) {
                Drain();
                return stdout_.find(line + "\n") != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The address printed for `role` ("vendor" → "http://127.0.0.1:PORT").
    std::string Address(const std::string& role) const {
        const std::string key = "pricelet-feed: " + role + " ";
        const auto at = stdout_.find(key);
        if (at == std::string::npos) {
            return {};
        }
        return stdout_.substr(at + key.size(), stdout_.find('\n', at) - at - key.size());
    }

    int Port(const std::string& role) const {
        const std::string address = Address(role);
        return address.empty() ? 0 : std::stoi(address.substr(address.rfind(':') + 1));
    }

    void Signal(int signal) const { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }

    // True once the child has ended within `limit`; its status in Status().
    bool Exited(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            if (exited_) {
                return true;
            }
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                Drain();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    int ExitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    bool Started() const { return pid_ > 0; }

    const std::string& Stdout() {
        Drain();
        return stdout_;
    }
    const std::string& Stderr() {
        Drain();
        return stderr_;
    }

  private:
    void Drain() {
        char buffer[4096];
        for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) {
            stdout_.append(buffer, static_cast<std::size_t>(n));
        }
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) {
            stderr_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::string stdout_, stderr_;
};

inline std::vector<std::string> FreePortArgs() {
    return {"--vendor-port",   "0", "--news-port",     "0", "--mtgox-port", "0",
            "--btcchina-port", "0", "--coindesk-port", "0"};
}

}  // namespace pricelet::feed::testing
