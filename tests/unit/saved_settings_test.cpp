/*
 * Tests how settings are read from and written to the settings file. ReadSavedMarket and
 * ReadSavedSwitches read through the fixture's store after FileHolds has written the file.
 * ChangesToSave lists, in order, the section/key/value entries that one save writes.
 * MarketSectionAllowed and MarketOfPage tie section names to a map from market key to page file.
 * kConversionKeys is checked against the ids the calculator page gives its amount inputs.
 */
#include "settings/saved_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "market/page_ids.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "support/settings_file_test.h"

namespace pricelet {
namespace {

class SavedSettingsTest : public testing::SettingsFileTest {
  protected:
    // Binary mode writes the text byte for byte. Each call replaces the whole file, so cases in a
    // loop never see an earlier case's lines.
    void FileHolds(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(SavedSettingsTest, AMarketGetsBackOnlyTheInputsItsSectionHas) {
    // The result drops "unknown", drops currencybtc_currency1 with its empty value, and ignores
    // the [other] section's key. Kept values stay as text, so "1,000" keeps its comma.
    FileHolds(
        "[btcc]\ncurrencybtc_currency3=1,000\nbtccurrency_exchange_btc=2\nunknown=x\n"
        "currencybtc_currency1=\nLastPrice=12345.5\n[other]\nbtccurrency_btc1=9\n");
    const SavedMarket market = ReadSavedMarket(store, "btcc");
    EXPECT_EQ(market.inputs, (ConversionInputs{{"currencybtc_currency3", "1,000"},
                                               {"btccurrency_exchange_btc", "2"}}));
    EXPECT_EQ(market.lastPrice, 12345.5);
}

// NaN, infinities, an empty value and a missing key all give 0.0. "12abc" gives 12.0, so a leading
// number is taken and the text after it is ignored.
TEST_F(SavedSettingsTest, ALastPriceThatIsNoFiniteNumberIsNoPrice) {
    const struct {
        const char* line;
        double price;
    } cases[] = {
        {"LastPrice=101.25\n", 101.25}, {"LastPrice=nan\n", 0.0}, {"LastPrice=inf\n", 0.0},
        {"LastPrice=-inf\n", 0.0},      {"LastPrice=\n", 0.0},    {"", 0.0},
        {"LastPrice=12abc\n", 12.0},
    };
    for (const auto& c : cases) {
        FileHolds(std::string("[m]\n") + c.line);
        EXPECT_EQ(ReadSavedMarket(store, "m").lastPrice, c.price) << c.line;
    }
}

TEST_F(SavedSettingsTest, SwitchesAreWhatTheFileSaysAndNothingWhereItIsSilent) {
    // BaloonForPrice=True is read as false because its case differs. IntervalSecond=0.5 is passed
    // on unchecked.
    FileHolds("[Setting]\nIntervalSecond=0.5\nBaloonForPrice=True\nBaloonForQuickNews=true\n");
    const SavedSwitches said = ReadSavedSwitches(store);
    EXPECT_EQ(said.intervalSeconds, 0.5) << "the caller decides what it takes";
    EXPECT_EQ(said.balloonForPrice, false) << "only the exact text true";
    EXPECT_EQ(said.balloonForNews, true);

    // With none of the three keys present, each field tests false.
    FileHolds("[Setting]\nLastMarket=x\n");
    const SavedSwitches silent = ReadSavedSwitches(store);
    EXPECT_FALSE(silent.intervalSeconds);
    EXPECT_FALSE(silent.balloonForPrice);
    EXPECT_FALSE(silent.balloonForNews);
}

// Entries come in this order: the market's inputs, LastPrice, the alert keys and
// BalloonMinMovePercent, then the Setting keys, with LastMarket last. Doubles are written with six
// decimals, so 12345.5 becomes "12345.500000" and 300 becomes "300.000000". Fields left unset are
// written with values such as BaloonForQuickNews=true and AlertCurrency=market.
TEST(ChangesToSave, OneSaveHoldsEveryKeyAndTheLastMarketOnlyWhenKnown) {
    using Entry = SettingChanges::Entry;
    SettingsToSave settings;
    settings.section = "btcc";
    // An empty input is still written with an empty value, though reading drops it.
    settings.inputs = {{"currencybtc_currency1", "10"}, {"btccurrency_btc5", ""}};
    settings.lastPrice = 12345.5;
    settings.switches.intervalSeconds = 300;
    settings.switches.balloonForPrice = false;
    const auto keysOf = [](const SettingChanges& changes) {
        std::vector<std::string> keys;
        for (const Entry& entry : changes.Entries()) {
            keys.push_back(entry.section + "/" + entry.key + "=" + entry.value);
        }
        return keys;
    };
    const std::vector<std::string> withoutMarket = {"btcc/currencybtc_currency1=10",
                                                    "btcc/btccurrency_btc5=",
                                                    "btcc/LastPrice=12345.500000",
                                                    "btcc/AlertOn=false",
                                                    "btcc/AlertUpper=",
                                                    "btcc/AlertLower=",
                                                    "btcc/AlertCurrency=market",
                                                    "btcc/BalloonMinMovePercent=0.000000",
                                                    "Setting/IntervalSecond=300.000000",
                                                    "Setting/BaloonForPrice=false",
                                                    "Setting/BaloonForQuickNews=true",
                                                    "Setting/PriceBesideIcon=true"};
    EXPECT_EQ(keysOf(ChangesToSave(settings)), withoutMarket);

    // Setting lastMarket adds exactly one entry, at the end.
    settings.lastMarket = "btcc_btccny";
    auto withMarket = withoutMarket;
    withMarket.push_back("Setting/LastMarket=btcc_btccny");
    EXPECT_EQ(keysOf(ChangesToSave(settings)), withMarket);

    // A page of no listed market: only the program's own section is written.
    settings.section.reset();
    // With no section, every market entry is left out, LastPrice and the alert keys included. Only
    // the Setting entries remain.
    EXPECT_EQ(keysOf(ChangesToSave(settings)),
              (std::vector<std::string>{
                  "Setting/IntervalSecond=300.000000", "Setting/BaloonForPrice=false",
                  "Setting/BaloonForQuickNews=true", "Setting/PriceBesideIcon=true",
                  "Setting/LastMarket=btcc_btccny"}));
}

// A section is allowed only when it matches a key of the page map exactly: case and trailing
// blanks count. "Setting" and "setting" are refused even though both are keys, and a page file
// name is not a key.
TEST(MarketSectionAllowed, OnlyAMarketOfTheListAndNeverTheProgramsOwnSection) {
    const std::unordered_map<std::string, std::string> pages = {
        {"mtgox_usd", "mtgox.php"}, {"Setting", "odd.php"}, {"setting", "odd.php"}};
    const struct {
        const char* section;
        bool allowed;
    } cases[] = {
        {"mtgox_usd", true}, {"MTGOX_USD", false}, {"mtgox_usd ", false}, {"other", false},
        {"", false},         {"Setting", false},   {"setting", false},    {"mtgox.php", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarketSectionAllowed(pages, c.section), c.allowed) << c.section;
    }
    EXPECT_FALSE(MarketSectionAllowed({}, "mtgox_usd")) << "no list, no market section";
}

// The dialog saves the page input of each key's id and fills it from the file:
// a page whose inputs were named otherwise would leave the saved amounts
// behind unnoticed. Renaming an input of the page means deciding what becomes
// of the key in the users' files.
TEST(ConversionKeys, AreTheIdsOfEveryCalculatorAmountInput) {
    using namespace page_ids;
    // The expected ids are each of the two stems with rows 1 to kCalculatorRows, plus the two free
    // amounts. The comparison ignores order but not count.
    std::vector<std::string> amounts;
    for (const std::string_view stem : {kCurrencyToBtcAmount, kBtcToCurrencyAmount}) {
        for (int row = 1; row <= kCalculatorRows; ++row) {
            amounts.push_back(RowId(stem, row));
        }
    }
    amounts.emplace_back(kCurrencyToBtcFreeAmount);
    amounts.emplace_back(kBtcToCurrencyFreeAmount);
    EXPECT_THAT(std::vector<std::string>(kConversionKeys.begin(), kConversionKeys.end()),
                ::testing::UnorderedElementsAreArray(amounts));
}

// btcc_a and btcc_b share shared.php, and the key that sorts first wins. A page file that is
// unlisted or empty gives nullopt.
TEST(MarketOfPage, TheSmallestKeyOfThoseSharingThePage) {
    const std::unordered_map<std::string, std::string> pages = {
        {"mtgox_usd", "mtgox.php"}, {"btcc_b", "shared.php"}, {"btcc_a", "shared.php"}};
    const struct {
        const char* file;
        std::optional<std::string> market;
    } cases[] = {
        {"mtgox.php", "mtgox_usd"},
        {"shared.php", "btcc_a"},
        {"unlisted.php", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarketOfPage(pages, c.file), c.market) << c.file;
    }
}

}  // namespace
}  // namespace pricelet
