// Where "Pricelet.ini" lives.
#pragma once

#include <string>

namespace pricelet {

// Beside the executable whenever that folder is writable (a portable copy, and
// the per-user installed copy); otherwise, as for a program installed system-wide,
// in $XDG_CONFIG_HOME/Pricelet/, created when missing. Settings beside a
// read-only executable would be lost without a word.
std::string SettingsFilePath(const std::string& executableFolder);

}  // namespace pricelet
