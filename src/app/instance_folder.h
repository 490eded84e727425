// The folder where the running instances of the program find each other: one
// that only this user can enter, so that no other user can plant a socket or a
// lock there.
#pragma once

#include <string>

namespace pricelet {

// Where the folder may be made, as the environment gives them.
struct InstanceFolderPlaces {
    std::string runtime;    // $XDG_RUNTIME_DIR; empty when not set
    std::string temporary;  // the system's temporary folder
    std::string home;       // $HOME; empty when not set
};

// The instances' folder, created (mode 0700) when missing; the empty text when
// no private folder can be had, and instances then cannot meet.
std::string ChooseInstanceFolder(const InstanceFolderPlaces& places);

// Creates `path` as a folder of mode 0700, or accepts it when it already is a
// folder (not a link) that belongs to this user and nobody else can enter.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace pricelet
