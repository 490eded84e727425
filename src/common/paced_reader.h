// A text handed to a pull parser a few hundred bytes at a time, ended once its
// time is up. Some inputs make a parser work far more than their length (libxml2
// compares each attribute of a tag with every one before it, and searches the
// open elements for each end tag): between two pieces the parser works on little
// input, so a parse fed this way ends soon after its deadline, whatever the text.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace pricelet {

class PacedReader {
  public:
    // The parser gets no more of `text` once `deadline` has passed.
    PacedReader(std::string_view text, std::chrono::steady_clock::time_point deadline);

    // The parser's read callback (libxml2's xmlInputReadCallback) with this
    // reader as its context: the next piece, or the end once the text is read or
    // the time is up.
    static int Read(void* reader, char* buffer, int length);
    static int Close(void* reader);

    // The parser saw the whole text: neither the deadline nor the caller ended it.
    bool WhollyRead() const { return !stopped && at == text.size(); }
    // The text ends here for the parser, whatever is left of it.
    void Stop() { stopped = true; }

  private:
    static constexpr std::size_t kPieceBytes = 256;

    std::string_view text;
    std::size_t at = 0;
    std::chrono::steady_clock::time_point deadline;
    bool stopped = false;
};

}  // namespace pricelet
