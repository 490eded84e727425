// Desktop entry files (freedesktop.org Desktop Entry format).
#pragma once

#include <string>
#include <vector>

namespace pricelet {

// One argument of an Exec key: quoted when it holds a reserved character, with
// the quoting and string escapes the format requires, and "%" doubled.
std::string QuoteExecArgument(const std::string& argument);

// An escaped value of a string key: backslash, newline, tab, carriage return.
std::string EscapeEntryValue(const std::string& value);

// The login entry that starts `target` with `arguments` after the desktop's panel
// (where the desktop knows such an order), for a program that needs a tray.
std::string LoginEntryText(const std::string& target, const std::vector<std::string>& arguments,
                           const std::string& comment);

}  // namespace pricelet
