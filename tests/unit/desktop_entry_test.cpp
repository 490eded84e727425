/*
 * Checks the quoting used when writing a login desktop entry. QuoteExecArgument quotes an argument
 * that holds a space or a reserved character, or that is empty; inside the quotes it escapes $, `,
 * " and \, and outside them it doubles %. LoginEntryText then applies the string-value escape on
 * top.
 */
#include <gtest/gtest.h>

#include "desktop/desktop_entry.h"

namespace pricelet {
namespace {

TEST(QuoteExecArgument, QuotesAndEscapesOnlyWhatTheFormatReserves) {
    const struct {
        std::string argument, quoted;
    } cases[] = {
        {"/home/u/.local/share/pricelet-project/Pricelet/pricelet",
         "/home/u/.local/share/pricelet-project/Pricelet/pricelet"},
        {"/home/my user/pricelet", "\"/home/my user/pricelet\""},
        {"/opt/a$b`c\"d\\e", "\"/opt/a\\$b\\`c\\\"d\\\\e\""},
        {"/opt/100%/pricelet", "/opt/100%%/pricelet"},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteExecArgument(c.argument), c.quoted) << c.argument;
    }
}

TEST(LoginEntryText, EscapesTheQuotedCommandAsAStringValue) {
    const std::string text = LoginEntryText("/home/a b/x\\y", {}, "");
    // Quoting doubles the backslash, the string escape doubles both again.
    EXPECT_NE(text.find("Exec=\"/home/a b/x\\\\\\\\y\"\n"), std::string::npos) << text;
    // TryExec takes the path unquoted, so only the string escape doubles its backslash.
    EXPECT_NE(text.find("TryExec=/home/a b/x\\\\y\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("X-GNOME-Autostart-enabled=true\n"), std::string::npos);
}

}  // namespace
}  // namespace pricelet
