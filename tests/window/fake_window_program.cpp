// A window program for the tests of the program's side: it speaks the channel
// as pricelet-window does, with no window and no web engine. What it does is
// chosen by PRICELET_FAKE_WINDOW, inherited from the test:
//   answer (default)  tells a state for each begin and ends at quit
//   orphan            passes its end of the channel to a child that lingers
//                     (a minute at most), then ends itself
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "window/window_protocol.h"

namespace {

using namespace pricelet::window_protocol;

void SendLine(const std::string& line) {
    const std::string framed = line + '\n';
    std::size_t sent = 0;
    while (sent < framed.size()) {
        const ssize_t written =
            write(kChannelDescriptor, framed.data() + sent, framed.size() - sent);
        if (written <= 0) {
            std::exit(3);
        }
        sent += static_cast<std::size_t>(written);
    }
}

}  // namespace

int main() {
    close(kProgramDescriptor);
    const char* mode = std::getenv("PRICELET_FAKE_WINDOW");
    if (mode != nullptr && std::strcmp(mode, "orphan") == 0) {
        if (fork() == 0) {
            sleep(60);
            _exit(0);
        }
        return 0;
    }
    LineFramer framer;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(kChannelDescriptor, chunk, sizeof chunk);
        if (got <= 0) {
            return 0;
        }
        framer.Append(std::string_view(chunk, static_cast<std::size_t>(got)));
        while (const auto line = framer.Next()) {
            const auto decoded = DecodeToWindow(*line);
            if (!decoded.message) {
                return 4;
            }
            if (std::holds_alternative<Begin>(*decoded.message)) {
                SendLine(Encode(State{false, false, false, {0, 0, 10, 10}, {0, 0, 10, 10}, {}}));
            } else if (std::holds_alternative<Quit>(*decoded.message)) {
                return 0;
            }
        }
    }
}
