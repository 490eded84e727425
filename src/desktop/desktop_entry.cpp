/*
 * Builds the text of a login desktop entry in two layers: QuoteExecArgument quotes each Exec
 * argument, the joined command line is then escaped as a string value by EscapeEntryValue, and
 * LoginEntryText puts fixed keys around them.
 */
#include "desktop/desktop_entry.h"

#include <string_view>

namespace pricelet {
namespace {

constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

}  // namespace

std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted;
    // An empty argument is quoted so it still counts as one argument; "/opt/my app" becomes
    // "\"/opt/my app\"".
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string::npos;
    if (needsQuotes) {
        quoted += '"';
    }
    for (char c : argument) {
        // Backslashes go only before the four characters that need escaping inside quotes, and
        // only when quoting: a"b becomes "a\"b".
        if (needsQuotes && kEscapedInQuotes.find(c) != std::string_view::npos) {
            quoted += '\\';
        }
        quoted += c;
        // Percent is doubled whether quoted or not: 50% becomes 50%%.
        if (c == '%') {
            quoted += '%';  // a literal percent sign, not a field code
        }
    }
    if (needsQuotes) {
        quoted += '"';
    }
    return quoted;
}

std::string EscapeEntryValue(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string LoginEntryText(const std::string& target, const std::vector<std::string>& arguments,
                           const std::string& comment) {
    std::string exec = QuoteExecArgument(target);
    for (const auto& argument : arguments) {
        exec += ' ' + QuoteExecArgument(argument);
    }
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Pricelet\n";
    if (!comment.empty()) {
        text += "Comment=" + EscapeEntryValue(comment) + '\n';
    }
    // TryExec is a path, not a command line, so it gets only the string-value escaping.
    text += "TryExec=" + EscapeEntryValue(target) + '\n';
    // The quoting's backslashes are escaped again here: the argument a$b becomes "a\$b" and then
    // the value "a\\$b".
    text += "Exec=" + EscapeEntryValue(exec) + '\n';
    // The program lives in the tray: desktops that order their login programs
    // are asked to start it once the panel, and with it the tray, is up.
    text +=
        "Icon=pricelet\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n"
        "X-GNOME-Autostart-Phase=Applications\n"
        "X-KDE-autostart-after=panel\n"
        "X-LXQt-Need-Tray=true\n";
    return text;
}

}  // namespace pricelet
