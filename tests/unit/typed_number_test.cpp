/*
 * Checks how typed text becomes a price or a percentage, and how the alert dialog's fields turn
 * into AlertSettings and back. ReadTypedPrice and ReadTypedPercent return a TypedNumber whose kind
 * tells empty, not a number or a number, and whose value only counts for a number. ReadAlertForm
 * turns a whole form into either settings or one message to show, and AlertFormOf writes settings
 * into fields that read back to the same settings.
 */
#include "window/typed_number.h"

#include <gtest/gtest.h>

#include "window/alert_form.h"

namespace pricelet {
namespace {

using Kind = TypedNumber::Kind;

// One typed text with the kind it must read as; its value is only compared when the kind is
// kNumber.
struct TypedCase {
    const char* text;
    Kind kind;
    double value;
};

TEST(TypedNumber, PricesAsAJapaneseUserTypesThem) {
    // Full-width digits, commas and points read like ASCII ones; half- and full-width spaces
    // around the number and a trailing 円 are dropped, and 万 multiplies by ten thousand, so 550万
    // gives 5,500,000. Commas must group by three, and zero, signs, exponents, inner spaces, other
    // suffixes, a bare 万 and a trailing point are all refused; only spaces or nothing is kEmpty.
    const TypedCase cases[] = {
        {"5500000", Kind::kNumber, 5500000},
        {"5,500,000", Kind::kNumber, 5500000},
        {"５，５００，０００", Kind::kNumber, 5500000},
        {"５５０００００", Kind::kNumber, 5500000},
        {"  5,500,000円 ", Kind::kNumber, 5500000},
        {"　５，５００，０００　円", Kind::kNumber, 5500000},
        {"550万", Kind::kNumber, 5500000},
        {"５５０万円", Kind::kNumber, 5500000},
        {"38,250.75", Kind::kNumber, 38250.75},
        {"３８２５０．７５", Kind::kNumber, 38250.75},
        {"0.5", Kind::kNumber, 0.5},
        {"", Kind::kEmpty, 0},
        {"  　", Kind::kEmpty, 0},
        {"abc", Kind::kNotANumber, 0},
        {"5,50,000", Kind::kNotANumber, 0},
        {"5500,000,", Kind::kNotANumber, 0},
        {",500", Kind::kNotANumber, 0},
        {"5.500.000", Kind::kNotANumber, 0},
        {"-5000", Kind::kNotANumber, 0},
        {"0", Kind::kNotANumber, 0},
        {"1e6", Kind::kNotANumber, 0},
        {"5 500 000", Kind::kNotANumber, 0},
        {"5500000ドル", Kind::kNotANumber, 0},
        {"万", Kind::kNotANumber, 0},
        {"12.", Kind::kNotANumber, 0},
        {"\xff\xfe", Kind::kNotANumber, 0},
    };
    for (const TypedCase& c : cases) {
        const TypedNumber number = ReadTypedPrice(c.text);
        EXPECT_EQ(number.kind, c.kind) << c.text;
        if (c.kind == Kind::kNumber) {
            EXPECT_DOUBLE_EQ(number.value, c.value) << c.text;
        }
    }
}

TEST(TypedNumber, PercentagesFromNoneToAHundred) {
    // Percentages start at zero and end at 100; a % or ％ may follow, even after a space, but 万 is
    // refused here.
    const TypedCase cases[] = {
        {"0", Kind::kNumber, 0},        {"0.5", Kind::kNumber, 0.5},
        {"０．５", Kind::kNumber, 0.5}, {"1%", Kind::kNumber, 1},
        {"２ ％", Kind::kNumber, 2},    {"100", Kind::kNumber, 100},
        {"", Kind::kEmpty, 0},          {"100.5", Kind::kNotANumber, 0},
        {"-1", Kind::kNotANumber, 0},   {"少し", Kind::kNotANumber, 0},
        {"1万", Kind::kNotANumber, 0},
    };
    for (const TypedCase& c : cases) {
        const TypedNumber number = ReadTypedPercent(c.text);
        EXPECT_EQ(number.kind, c.kind) << c.text;
        if (c.kind == Kind::kNumber) {
            EXPECT_DOUBLE_EQ(number.value, c.value) << c.text;
        }
    }
}

TEST(AlertForm, ReadsTheFieldsOrSaysWhatToFix) {
    struct Case {
        AlertForm form;
        std::optional<AlertSettings> settings;
        const char* error;
    };
    // Builds the expected settings in field order: on, upper, lower, currency, minimum move.
    const auto settings = [](bool on, std::optional<double> upper, std::optional<double> lower,
                             AlertCurrency currency, double minMove) {
        return AlertSettings{on, upper, lower, currency, minMove};
    };
    // An empty minimum move reads as 0, a switched-off alert may leave both prices empty, and a
    // lower price equal to the upper one is refused; each failure gives no settings and exactly
    // one message.
    const Case cases[] = {
        {{true, "５，５００，０００", "480万", AlertCurrency::kYen, "0.5"},
         settings(true, 5500000, 4800000, AlertCurrency::kYen, 0.5),
         ""},
        {{true, "40,000", "", AlertCurrency::kMarket, ""},
         settings(true, 40000, std::nullopt, AlertCurrency::kMarket, 0),
         ""},
        {{false, "", "", AlertCurrency::kMarket, "1"},
         settings(false, std::nullopt, std::nullopt, AlertCurrency::kMarket, 1),
         ""},
        {{true, "高い", "", AlertCurrency::kMarket, ""},
         std::nullopt,
         "上限の価格は数字で入力してください(例: 5,500,000)。"},
        {{true, "", "-3", AlertCurrency::kMarket, ""},
         std::nullopt,
         "下限の価格は数字で入力してください(例: 4,800,000)。"},
        {{true, "5,000", "", AlertCurrency::kMarket, "200"},
         std::nullopt,
         "バルーンを出す最小の変動幅は0から100までの数字(%)で入力してください。"},
        {{true, "5,000", "5,000", AlertCurrency::kMarket, ""},
         std::nullopt,
         "下限は上限より低い価格にしてください。"},
        {{true, "", "", AlertCurrency::kMarket, ""},
         std::nullopt,
         "アラートを使うには上限か下限の価格を入力してください。"},
    };
    for (const Case& c : cases) {
        const AlertFormReading reading = ReadAlertForm(c.form);
        EXPECT_EQ(reading.settings, c.settings) << c.form.upper << " / " << c.form.lower;
        EXPECT_EQ(reading.error, c.error) << c.form.upper << " / " << c.form.lower;
    }
}

TEST(AlertForm, ShowsSavedSettingsAsTheyReadBack) {
    // The upper price gets thousands separators, the lower keeps its decimals and the percent its
    // point, and reading that form gives the saved settings back unchanged.
    const AlertSettings saved{true, 5500000, 38250.75, AlertCurrency::kYen, 0.5};
    const AlertForm form = AlertFormOf(saved);
    EXPECT_EQ(form.upper, "5,500,000");
    EXPECT_EQ(form.lower, "38,250.75");
    EXPECT_EQ(form.minMovePercent, "0.5");
    EXPECT_EQ(ReadAlertForm(form).settings, saved);
    // Default settings show an empty price field but a minimum move of 0.
    EXPECT_EQ(AlertFormOf(AlertSettings{}).upper, "");
    EXPECT_EQ(AlertFormOf(AlertSettings{}).minMovePercent, "0");
}

}  // namespace
}  // namespace pricelet
