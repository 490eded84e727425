// A line of the channel between the program and its window process, as either
// end reads it: refused with a reason, or a message that writes back to a line
// read as the same message. The bytes also go through the framing, cut where
// the first byte says, and come out as the same lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "window/window_protocol.h"

namespace {

using namespace pricelet::window_protocol;

template <typename Message>
void CheckLine(std::string_view line, Decoded<Message> (*decode)(std::string_view)) {
    const Decoded<Message> decoded = decode(line);
    FUZZ_CHECK(decoded.message.has_value() != !decoded.refusal.empty());
    if (!decoded.message) {
        return;
    }
    const std::string written = Encode(*decoded.message);
    FUZZ_CHECK(written.find('\n') == std::string::npos);
    const Decoded<Message> again = decode(written);
    FUZZ_CHECK(again.message.has_value());
    FUZZ_CHECK(*again.message == *decoded.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckLine<ToWindow>(input, &DecodeToWindow);
    CheckLine<ToProgram>(input, &DecodeToProgram);

    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 16;
    LineFramer framer(256);
    std::vector<std::string> lines;
    bool overflowed = false;
    for (std::size_t at = 1; at < size && !overflowed; at += piece) {
        overflowed = !framer.Append(input.substr(at, piece));
        while (auto line = framer.Next()) {
            lines.push_back(*line);
        }
        overflowed = overflowed || framer.Overflowed();
    }
    FUZZ_CHECK(framer.BytesScanned() <= size);
    if (!overflowed) {
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            joined += '\n';
        }
        const std::string_view rest = input.substr(1);
        FUZZ_CHECK(rest.substr(0, joined.size()) == joined);
        FUZZ_CHECK(rest.size() - joined.size() == framer.Held());
    }
    return 0;
}
