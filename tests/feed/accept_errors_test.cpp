// accept() fails for reasons the feed cannot prevent: the kernel short of
// memory under the service's limit, the system's or the process's descriptor
// table full, a client gone before its connection was taken, a firewall's
// refusal. strace's fault injection makes the first accepts of every listener
// of the real program fail so; each port must still be served afterwards,
// and no descriptor closed twice.
#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_feed.h"
#include "served_paths.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;
using testing::ChildFeed;
using testing::FreePortArgs;

bool OnPath(const std::string& program) {
    std::istringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        if (access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The status of one GET, 0 when nothing answered within the time-out.
int GetStatus(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(3);
    client.set_read_timeout(3);
    const auto result = client.Get(path);
    return result ? result->status : 0;
}

// The traced program's own process: strace's child.
pid_t TracedChild(pid_t tracer) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" +
                               std::to_string(tracer) + "/children");
        pid_t child = 0;
        if (children >> child && child > 0) {
            return child;
        }
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(AcceptErrors, EveryPortIsServedAfterThem) {
    if (!OnPath("strace")) {
        GTEST_SKIP() << "no strace (scripts/install-deps installs it)";
    }
    const std::vector<std::string> roles = {"vendor", "news", "mtgox", "btcchina", "coindesk"};
    for (const char* error : {"ENOMEM", "ENFILE", "EMFILE", "ECONNABORTED", "EPERM", "EPROTO"}) {
        SCOPED_TRACE(error);
        const std::string trace =
            (std::filesystem::temp_directory_path() /
             ("feed-accept-" + std::string(error) + "-" + std::to_string(getpid()) + ".trace"))
                .string();
        ChildFeed feed(FreePortArgs(),
                       {"strace", "-f", "-qq", "-o", trace, "-e", "trace=accept,accept4,close",
                        "-e", "inject=accept,accept4:error=" + std::string(error) + ":when=1..3"});
        ASSERT_TRUE(feed.WaitForLine("pricelet-feed: ready", 20s)) << feed.Stderr();
        for (const std::string& role : roles) {
            const int port = feed.Port(role);
            ASSERT_GT(port, 0) << role;
            // Any answer will do: the port is served.
            EXPECT_NE(GetStatus(port, role == "vendor" ? testing::MarketListPath() : "/no/such"), 0)
                << role << " on port " << port << " no longer answers";
        }
        const pid_t program = TracedChild(feed.Pid());
        ASSERT_GT(program, 0);
        kill(program, SIGTERM);
        ASSERT_TRUE(feed.Exited(10s));
        EXPECT_EQ(feed.ExitCode(), 0) << feed.Stderr();
        const std::string traced = ReadFile(trace);
        std::filesystem::remove(trace);
        EXPECT_NE(traced.find("(INJECTED)"), std::string::npos) << "no accept failed";
        std::smatch twice;
        EXPECT_FALSE(std::regex_search(traced, twice, std::regex(R"(close\(\d+\) += -1 EBADF.*)")))
            << "a descriptor closed twice: " << twice.str();
    }
}

}  // namespace
}  // namespace pricelet::feed
