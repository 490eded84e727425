/*
 * Hands a text to a libxml2 read callback in pieces of at most 256 bytes, checking the deadline
 * before each piece. A stopped reader keeps returning zero, and the parser takes zero as the end.
 */
#include "common/paced_reader.h"

#include <algorithm>
#include <cstring>

namespace pricelet {

PacedReader::PacedReader(std::string_view text, std::chrono::steady_clock::time_point deadline)
    : text(text), deadline(deadline) {}

int PacedReader::Read(void* context, char* buffer, int length) {
    auto& reader = *static_cast<PacedReader*>(context);
    if (reader.stopped || length <= 0) {
        return 0;
    }
    if (std::chrono::steady_clock::now() >= reader.deadline) {
        reader.stopped = true;
        return 0;
    }
    const std::size_t piece = std::min(
        {reader.kPieceBytes, static_cast<std::size_t>(length), reader.text.size() - reader.at});
    std::memcpy(buffer, reader.text.data() + reader.at, piece);
    reader.at += piece;
    return static_cast<int>(piece);
}

int PacedReader::Close(void*) {
    return 0;
}

}  // namespace pricelet
