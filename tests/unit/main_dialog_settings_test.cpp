/*
 * Exercises the dialog's LoadSettings and SaveSettings against the INI file at settingsFile,
 * through the singleton SettingStore. Each test arranges a page address, inputs, a market section
 * and the dialog state's list of market pages. It then checks either the raw file text or values
 * read back through the store and the PriceWatch. The cases fix the exact key names and number
 * formats, how stored text is parsed and when it falls back to defaults, and which sections and
 * keys a save may touch. They also check that a market not on the list gets no section, that a
 * save killed midway leaves one whole generation, and that the tray menu's alert dialog writes to
 * the market it was opened for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "market/page_ids.h"
#include "settings/setting_store.h"
#include "settings/settings_keys.h"
#include "support/engine_fixture.h"
#include "support/killed_writer.h"

namespace pricelet {
namespace {

namespace ids = page_ids;
using page_ids::RowId;
using testing::EngineFixture;

// Fixture adding a whole-file reader and a helper that fills the page's conversion inputs.
class SettingsTest : public EngineFixture {
  protected:
    // Reads the settings file as raw bytes, so comparisons see the exact text, line endings
    // included.
    std::string FileText() const {
        std::ifstream in(settingsFile, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Each input's value is the prefix followed by its own key. A value found under a key
    // therefore shows both which input it came from and which prefix, or save generation, wrote
    // it.
    void AddConversionInputs(const std::string& prefix) {
        for (const char* key : kConversionKeys) {
            page.AddInput(key, prefix + key);
        }
    }
};

TEST_F(SettingsTest, RoundTripThroughTheIniFileWithItsExactKeys) {
    page.url = MainPage("btcc_btccny.php");
    AddConversionInputs("v-");
    ASSERT_TRUE(dialog->LoadSettings());
    // Set after loading, so the save sees the typed "1,000"; the file keeps it as text, not as the
    // 1 it parses to.
    page.Element(RowId(ids::kCurrencyToBtcAmount, 3)).value = "1,000";
    EditMarket([&](MarketDescription& m) { m.iniSection = "btcc_btccny"; });
    // The page address btcc_btccny.php is listed under btcc_btccny, which is what makes the save
    // write LastMarket=btcc_btccny.
    dialogState().marketPages = {{"btcc_btccny", "btcc_btccny.php"}, {"other", "other.php"}};
    watch().RestoreSaved(12345.5, {});
    // 300 s is expected in the file as IntervalSecond=300.000000 and back after loading as a
    // 300000 ms price-job period.
    ASSERT_TRUE(watch().SetIntervalSeconds(300));
    state().switches.balloonForPrice = false;
    state().switches.priceBesideIcon = false;

    ASSERT_EQ(dialog->SaveSettings(), SettingsSave::kSaved);
    const std::string text = FileText();
    for (const char* line :
         {"[btcc_btccny]", "currencybtc_currency1=v-currencybtc_currency1",
          "currencybtc_currency3=1,000", "btccurrency_exchange_btc=v-btccurrency_exchange_btc",
          "LastPrice=12345.500000", "[Setting]", "IntervalSecond=300.000000",
          "BaloonForPrice=false", "BaloonForQuickNews=true", "PriceBesideIcon=false",
          "LastMarket=btcc_btccny"}) {
        // Appending the newline makes each entry match up to a line's end, so a stored value that
        // merely starts with the expected text does not pass.
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
    }

    // A fresh program on the same market page gets all of it back.
    testing::FakePage freshPage;
    freshPage.url = page.url;
    for (const char* key : kConversionKeys) {
        freshPage.AddInput(key, "page default");
    }
    // A second dialog over its own page but the same tray, window, clock, http, browser and
    // desktop. Setting its market section before LoadSettings decides which section's inputs and
    // price it reads.
    MainDialog fresh(MainDialogPorts{freshPage, tray, window, clock, http, browser, desktop},
                     endpoints);
    MarketDescription market;
    market.iniSection = "btcc_btccny";
    fresh.Watch().SetMarket(market);
    ASSERT_TRUE(fresh.LoadSettings());
    for (const char* key : kConversionKeys) {
        // Each fresh input, preset to "page default", must now hold the value the first dialog
        // saved.
        EXPECT_EQ(freshPage.Value(key), page.Value(key)) << key;
    }
    const PriceWatch& restored = fresh.Watch();
    EXPECT_EQ(restored.Price(), 12345.5);
    EXPECT_EQ(restored.Switches().intervalSeconds, 300.0);
    EXPECT_EQ(restored.Jobs().price.periodMs, 300000u);
    EXPECT_FALSE(restored.Switches().balloonForPrice);
    EXPECT_TRUE(restored.Switches().balloonForNews);
    EXPECT_FALSE(restored.Switches().priceBesideIcon);
}

// With no settings file, the inputs keep what the page had and the switches take their defaults:
// 60 s (60000 ms) and both balloons on. The price restored a moment before is reset to 0 rather
// than carried into this market.
TEST_F(SettingsTest, NoFileKeepsThePagesValuesAndTheDefaultsButResetsThePrice) {
    AddConversionInputs("page-");
    EditMarket([&](MarketDescription& m) { m.iniSection = "btcc_btccny"; });
    watch().RestoreSaved(99.0, {});  // another market's price a moment before
    ASSERT_TRUE(dialog->LoadSettings());
    EXPECT_EQ(page.Value(RowId(ids::kCurrencyToBtcAmount, 1)), "page-currencybtc_currency1");
    EXPECT_EQ(watch().Price(), 0.0);
    EXPECT_EQ(watch().Switches().intervalSeconds, 60.0);
    EXPECT_EQ(watch().Jobs().price.periodMs, 60000u);
    EXPECT_TRUE(watch().Switches().balloonForPrice);
    EXPECT_TRUE(watch().Switches().balloonForNews);
}

// One stored IntervalSecond text, with the seconds and job period expected after loading it.
struct StoredIntervalCase {
    const char* stored;
    double seconds;
    std::uint32_t periodMs;
};

class StoredIntervalTest : public SettingsTest,
                           public ::testing::WithParamInterface<StoredIntervalCase> {};

// Values below one second and unparsable text fall back to 60 s. The period is the seconds times
// 1000 with the fraction dropped: 2.5 gives 2500 ms, while 1.0009 keeps 1.0009 s but gives 1000
// ms, not 1001.
TEST_P(StoredIntervalTest, OnlyIntervalsOfASecondOrMoreAreTaken) {
    SettingStore::Instance().WriteString("Setting", "IntervalSecond", GetParam().stored);
    dialog->LoadSettings();
    EXPECT_EQ(watch().Switches().intervalSeconds, GetParam().seconds);
    EXPECT_EQ(watch().Jobs().price.periodMs, GetParam().periodMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredIntervalTest,
                         ::testing::Values(StoredIntervalCase{"0.5", 60, 60000},
                                           StoredIntervalCase{"1", 1, 1000},
                                           StoredIntervalCase{"2.5", 2.5, 2500},
                                           StoredIntervalCase{"1.0009", 1.0009, 1000},
                                           StoredIntervalCase{"45.000000", 45, 45000},
                                           StoredIntervalCase{"abc", 60, 60000}));

// Each bad text must leave the price at 0 even though 5.0 was restored just before the load;
// "1e999" counts because it overflows to infinity.
TEST_F(SettingsTest, StoredLastPriceThatIsNoFiniteNumberCountsAsNoPrice) {
    EditMarket([&](MarketDescription& m) { m.iniSection = "m"; });
    for (const char* stored : {"nan", "-inf", "1e999", "abc"}) {
        SettingStore::Instance().WriteString("m", "LastPrice", stored);
        watch().RestoreSaved(5.0, {});
        dialog->LoadSettings();
        EXPECT_EQ(watch().Price(), 0.0) << stored;
    }
    // Leading space and trailing text are tolerated: " 12.5 yen" loads as 12.5.
    SettingStore::Instance().WriteString("m", "LastPrice", " 12.5 yen");
    dialog->LoadSettings();
    EXPECT_EQ(watch().Price(), 12.5);
}

// Only the exact lowercase "true" reads as true; "TRUE" reads as false.
TEST_F(SettingsTest, StoredSwitchesOtherThanTrueReadAsFalse) {
    SettingStore::Instance().WriteString("Setting", "BaloonForPrice", "TRUE");
    SettingStore::Instance().WriteString("Setting", "BaloonForQuickNews", "true");
    dialog->LoadSettings();
    EXPECT_FALSE(watch().Switches().balloonForPrice);
    EXPECT_TRUE(watch().Switches().balloonForNews);
}

// Only inputs present on the page are written. The stored "old" for the absent
// currencybtc_currency1 survives, and no key appears for the absent currencybtc_currency2. The
// address unlisted.php matches no listed page, so LastMarket keeps "previous".
TEST_F(SettingsTest, MissingInputsAndAnUnlistedPageLeaveTheirKeysAlone) {
    SettingStore& store = SettingStore::Instance();
    store.WriteString("m", "currencybtc_currency1", "old");
    store.WriteString("Setting", "LastMarket", "previous");
    EditMarket([&](MarketDescription& m) { m.iniSection = "m"; });
    page.url = MainPage("unlisted.php");
    page.AddInput(RowId(ids::kBtcToCurrencyAmount, 2), "0.25");
    dialogState().marketPages = {{"listed", "listed.php"}, {"m", "m.php"}};
    ASSERT_TRUE(dialog->LoadSettings());
    // Set again after loading, so the saved value is the typed 0.25 whatever the load put into the
    // input.
    page.Element(RowId(ids::kBtcToCurrencyAmount, 2)).value = "0.25";

    dialog->SaveSettings();
    std::string value;
    ASSERT_TRUE(store.ReadString("m", "currencybtc_currency1", value));
    EXPECT_EQ(value, "old");
    ASSERT_TRUE(store.ReadString("m", "btccurrency_btc2", value));
    EXPECT_EQ(value, "0.25");
    EXPECT_FALSE(store.ReadString("m", "currencybtc_currency2", value));
    ASSERT_TRUE(store.ReadString("Setting", "LastMarket", value));
    EXPECT_EQ(value, "previous");
}

// Both zeta and alpha point at shared.php. The expected LastMarket is alpha, the smaller key, even
// though zeta is written first in the list.
TEST_F(SettingsTest, SharedPageFileGivesTheSmallestMarketKey) {
    page.url = MainPage("shared.php");
    EditMarket([&](MarketDescription& m) { m.iniSection = "m"; });
    dialogState().marketPages = {{"zeta", "shared.php"}, {"alpha", "shared.php"}, {"mid", "x.php"}};
    ASSERT_TRUE(dialog->LoadSettings());
    dialog->SaveSettings();
    std::string value;
    ASSERT_TRUE(SettingStore::Instance().ReadString("Setting", "LastMarket", value));
    EXPECT_EQ(value, "alpha");
}

// A page names its market's section itself: one naming a market the vendor
// does not list would add a section with each new name. Its inputs and price are
// not saved, while the program's own switches still are, and the file keeps
// its size however many names come.
TEST_F(SettingsTest, APageOfAMarketNotOnTheListSavesNoSection) {
    SettingStore& store = SettingStore::Instance();
    page.url = MainPage("m.php");
    AddConversionInputs("typed-");
    // Listing "Setting" as a market means the refusal of the program's own section below happens
    // even though that name is listed.
    dialogState().marketPages = {{"m", "m.php"}, {"Setting", "m.php"}};
    EditMarket([&](MarketDescription& m) { m.iniSection = "m"; });
    ASSERT_TRUE(dialog->LoadSettings());
    ASSERT_EQ(dialog->SaveSettings(), SettingsSave::kSaved);
    // The file after one accepted save; every refused save below must leave it byte for byte the
    // same.
    const std::string listedOnly = FileText();

    const struct {
        const char* name;
        std::string section;
    } cases[] = {
        {"unlisted", "u-0"},
        {"listed market in other letter case", "M"},
        {"the program's own section, even listed", "Setting"},
        {"the program's own section in other letter case", "SETTING"},
        {"empty", ""},
    };
    // A section is refused when it is not listed exactly (letter case counts), when it names the
    // program's own section in any letter case, or when it is empty. The price 777 restored each
    // time must not reach the file.
    for (const auto& c : cases) {
        EditMarket([&](MarketDescription& m) { m.iniSection = c.section; });
        watch().RestoreSaved(777.0, {});
        EXPECT_EQ(dialog->SaveSettings(), SettingsSave::kMarketRefused) << c.name;
        EXPECT_EQ(FileText(), listedOnly) << c.name;
    }
    // 500 distinct unlisted names in a row still leave the file unchanged, so refused names add
    // nothing that piles up.
    for (int name = 0; name < 500; ++name) {
        EditMarket([&](MarketDescription& m) { m.iniSection = "u-" + std::to_string(name); });
        dialog->SaveSettings();
    }
    EXPECT_EQ(FileText(), listedOnly);
    // The switches still reach the file.
    ASSERT_TRUE(watch().SetIntervalSeconds(120));
    // Even when refused, the save writes the program's switches: the new 120 s interval lands in
    // [Setting], while no section gets the 777 price.
    EXPECT_EQ(dialog->SaveSettings(), SettingsSave::kMarketRefused);
    std::string interval;
    ASSERT_TRUE(store.ReadString("Setting", "IntervalSecond", interval));
    EXPECT_EQ(interval, "120.000000");
    EXPECT_EQ(FileText().find("777"), std::string::npos);
}

// Killed while saving, the file holds one whole save: the inputs of one
// generation never sit beside the price or the switches of another.
TEST_F(SettingsTest, KilledWhileSavingTheFileHoldsOneWholeSave) {
    page.url = MainPage("m.php");
    EditMarket([&](MarketDescription& m) { m.iniSection = "m"; });
    dialogState().marketPages = {{"m", "m.php"}};
    ASSERT_TRUE(dialog->LoadSettings());
    // One save generation: every conversion input gets the generation as prefix, the price is the
    // generation itself, and the price balloon is on for even generations. Any mix of generations
    // in the file therefore shows up as a mismatch.
    const auto save = [this](long generation) {
        AddConversionInputs(std::to_string(generation) + "-");
        watch().RestoreSaved(static_cast<double>(generation), {});
        state().switches.balloonForPrice = generation % 2 == 0;
        return dialog->SaveSettings() == SettingsSave::kSaved;
    };
    save(0);

    // Fixed seed, so the random sequence behind the kill timing is the same on each run.
    std::mt19937 random(2024);
    long last = 0;
    for (int round = 0; round < 30; ++round) {
        // Saves run from the generation after the last one found until the writer is killed; the
        // returned generation is what the checks below compare with the file.
        const long reported =
            testing::WriteUntilKilled(last + 1, save, std::chrono::milliseconds(30), random);
        SettingStore& store = SettingStore::Instance();
        double price = -1;
        ASSERT_TRUE(store.ReadDouble("m", "LastPrice", price));
        // The stored price names the generation the file holds, which may be the reported one or
        // the one after it.
        const long stored = static_cast<long>(price);
        EXPECT_TRUE(stored == reported || stored == reported + 1)
            << "round " << round << ": stored " << stored << ", reported " << reported;
        for (const char* key : kConversionKeys) {
            std::string value;
            ASSERT_TRUE(store.ReadString("m", key, value)) << key;
            // Every input must carry the same generation as the price, and the balloon switch
            // below must match that generation's parity.
            EXPECT_EQ(value, std::to_string(stored) + "-" + key) << "round " << round;
        }
        bool balloon = false;
        ASSERT_TRUE(store.ReadBool("Setting", "BaloonForPrice", balloon));
        EXPECT_EQ(balloon, stored % 2 == 0) << "round " << round;
        // The next round starts after whatever generation actually reached the file.
        last = stored;
    }
    EXPECT_GT(last, 0) << "no save finished before a kill";
}

}  // namespace
}  // namespace pricelet

namespace pricelet {
namespace {

// Command 9 of the tray menu opens the alert dialog, filled from the current market's alert: 40000
// shown grouped as "40,000", enabled, with the market's unit "元".
TEST_F(SettingsTest, TheAlertDialogOfTheMenuSavesItsMarketsAlertAtOnce) {
    page.url = MainPage("btcc_btccny.php");
    EditMarket([&](MarketDescription& m) {
        m.iniSection = "btcc_btccny";
        m.format.currencyUnit = "元";
    });
    dialogState().marketPages = {{"btcc_btccny", "btcc_btccny.php"}, {"other", "other.php"}};
    ASSERT_TRUE(dialog->LoadSettings());
    // The fields run: on, upper, lower (none here), currency, minimum move percent; the file lines
    // checked below follow the same order.
    watch().SetAlert({true, 40000, std::nullopt, AlertCurrency::kMarket, 0});

    dialog->RunTrayMenuCommand(9);
    ASSERT_EQ(desktop.alertDialogs.size(), 1u);
    EXPECT_EQ(desktop.alertDialogs[0].form.upper, "40,000");
    EXPECT_TRUE(desktop.alertDialogs[0].form.enabled);
    EXPECT_EQ(desktop.alertDialogs[0].marketUnit, "元");

    // The page changes while the dialog is open: what it confirms stays with
    // the market it was opened for.
    const AlertSettings confirmed{true, 5500000, 4800000, AlertCurrency::kYen, 1};
    // The market changes before confirming. The confirmed values must go to btcc_btccny, the
    // market the dialog was opened for, and not to the watch, whose market is now "other".
    EditMarket([&](MarketDescription& m) { m.iniSection = "other"; });
    desktop.saveAlert(confirmed);
    EXPECT_EQ(watch().Alert(), AlertSettings{});
    const std::string text = FileText();
    // The alert keys are expected together, in this order, under the [btcc_btccny] header, with
    // six-decimal numbers and the currency written as "yen".
    EXPECT_NE(text.find("[btcc_btccny]\nAlertOn=true\nAlertUpper=5500000.000000\n"
                        "AlertLower=4800000.000000\nAlertCurrency=yen\n"
                        "BalloonMinMovePercent=1.000000\n"),
              std::string::npos)
        << text;

    EditMarket([&](MarketDescription& m) { m.iniSection = "btcc_btccny"; });
    // Loading that market again brings the confirmed alert into the watch.
    ASSERT_TRUE(dialog->LoadSettings());
    EXPECT_EQ(watch().Alert(), confirmed);
    // Confirming while the dialog's market is the current one changes the watch straight away.
    desktop.saveAlert(AlertSettings{});
    EXPECT_EQ(watch().Alert(), AlertSettings{}) << "the current market's takes effect at once";
}

}  // namespace
}  // namespace pricelet
