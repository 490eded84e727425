// Where "Pricelet.ini" lives.
#pragma once

#include <string>

namespace pricelet {

// Beside the executable when the user owns that folder, may write it, and nobody
// else may (a portable copy, and the per-user installed copy); otherwise, as for a
// program installed system-wide or one in a shared folder, in
// $XDG_CONFIG_HOME/Pricelet/, created when missing. Settings beside a read-only
// executable would be lost without a word; in a folder others may write, another
// user could plant a link or a file of their own there. The empty text when
// neither place can be had.
std::string SettingsFilePath(const std::string& executableFolder);

}  // namespace pricelet
