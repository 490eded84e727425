// Which build a program file came from. Start at login copies the window
// program beside the installed copy; one of another build (an older copy left
// beside the program, another tree's) would be paired with a program that
// speaks to it differently.
#pragma once

#include <string>
#include <string_view>

namespace pricelet {

// This build's identity, which each of its programs carries in its file.
std::string_view BuildIdentity();

// Whether the program file at `path` carries `identity`: read in pieces, so a
// large file costs no more memory than one piece. False when it cannot be read.
bool CarriesBuildIdentity(const std::string& path, std::string_view identity);

}  // namespace pricelet
