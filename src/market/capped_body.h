// A downloaded body kept in memory up to a cap, so that a broken or hostile
// server cannot exhaust the process that reads it.
#pragma once

#include <cstddef>
#include <string>

namespace pricelet {

struct CappedBody {
    std::string bytes;
    std::size_t maxBytes = 0;
    bool tooLarge = false;  // the server sent more than maxBytes; bytes is not the body
};

// libcurl's write callback (CURLOPT_WRITEFUNCTION) for a CappedBody given as
// CURLOPT_WRITEDATA: the transfer ends as soon as the body would grow past its
// cap, or memory for it runs out.
std::size_t AppendCappedBody(char* data, std::size_t size, std::size_t count, void* body);

}  // namespace pricelet
