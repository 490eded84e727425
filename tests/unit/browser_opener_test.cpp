/*
 * Tests how an address is passed to the desktop's browser launcher. OpenInBrowser is checked
 * against a capturing opener that only records what it receives. XdgBrowserOpener is run for real
 * against a script placed first on PATH. That script writes its process id, its argument count and
 * its arguments to the file named by an environment variable, and the test then reads that file.
 * The fixture sets PATH and that variable through ScopedEnv members built in its constructor.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/browser_opener.h"
#include "support/capturing_browser_opener.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

// Only & is rewritten, as %26. An address without one passes unchanged, and the result is what the
// opener receives.
TEST(OpenInBrowser, EveryAmpersandBecomesPercent26) {
    testing::CapturingBrowserOpener browser;
    EXPECT_TRUE(OpenInBrowser(browser, "http://127.0.0.1:18171/quicknews_new.php?a=1&b=2&c=3"));
    EXPECT_TRUE(OpenInBrowser(browser, "http://127.0.0.1:18170/software/pricelet/"));
    EXPECT_TRUE(OpenInBrowser(browser, "&&"));
    EXPECT_EQ(browser.opened,
              (std::vector<std::string>{"http://127.0.0.1:18171/quicknews_new.php?a=1%26b=2%26c=3",
                                        "http://127.0.0.1:18170/software/pricelet/", "%26%26"}));
}

// A stand-in for xdg-open that writes down its arguments and its process id.
class XdgBrowserOpenerTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order: temp first, so its directory exists; then
    // output, whose value outputVariable takes; then the two environment settings.
    XdgBrowserOpenerTest()
        : output(temp.File("arguments")),
          path("PATH", temp.Path().string() + ":/usr/bin:/bin"),
          outputVariable("PRICELET_TEST_OUTPUT", output) {
        const std::string script = temp.File("xdg-open");
        // The script writes to a .part file and renames it, so the final name appears only once
        // every line is in and WrittenLines never reads half a file. $$ is the child's pid and $#
        // its argument count.
        std::ofstream(script)
            << "#!/bin/sh\n"
               "printf '%s\\n' \"$$\" \"$#\" \"$@\" > \"$PRICELET_TEST_OUTPUT.part\"\n"
               "mv \"$PRICELET_TEST_OUTPUT.part\" \"$PRICELET_TEST_OUTPUT\"\n";
        // Without the execute bit the PATH lookup would not run the script, and Open would fail.
        chmod(script.c_str(), 0755);
    }

    // The lines the stand-in wrote, waiting a bounded time for them.
    std::vector<std::string> WrittenLines() {
        // Up to 500 waits of 10 ms, about five seconds, since the child runs on its own. If the
        // file never appears, an empty list comes back and the size check fails.
        for (int i = 0; i < 500 && !std::filesystem::exists(output); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(output);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    testing::TempDir temp;
    std::string output;
    testing::ScopedEnv path;
    testing::ScopedEnv outputVariable;
};

TEST_F(XdgBrowserOpenerTest, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    const std::string marker = temp.File("injected");
    // The address mixes a space, quotes, ;, $( ), backticks and | with commands that would create
    // marker if a shell interpreted them. It must arrive as exactly one argument, unchanged.
    const std::string address = "http://127.0.0.1:18170/a b?x=\"1\"%26y='2';touch " + marker +
                                "$(touch " + marker + ")`touch " + marker + "`|touch " + marker;
    XdgBrowserOpener opener;
    ASSERT_TRUE(opener.Open(address));
    const std::vector<std::string> lines = WrittenLines();
    // Three lines: the pid, the argument count and the address.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[2], address);
    // If marker existed, some part of the address would have been run as a command.
    EXPECT_FALSE(std::filesystem::exists(marker));

    // The finished child is collected: its process entry goes away.
    const std::string entry = "/proc/" + lines[0];
    // The /proc entry of the child's pid stays while the child is unreaped, so its disappearance
    // within the bounded wait shows it was collected.
    for (int i = 0; i < 500 && std::filesystem::exists(entry); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(entry)) << "xdg-open was left a zombie";
}

TEST_F(XdgBrowserOpenerTest, FalseWhenThereIsNoOpener) {
    // PATH names a location that holds no xdg-open, so no opener is found and Open must return
    // false.
    const testing::ScopedEnv emptyPath("PATH", temp.File("nothing-here"));
    XdgBrowserOpener opener;
    EXPECT_FALSE(opener.Open("http://127.0.0.1:18170/"));
}

}  // namespace
}  // namespace pricelet
