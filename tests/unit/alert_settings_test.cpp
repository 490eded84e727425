/*
 * Checks that per-market alert settings survive a round trip through the settings file.
 * AddAlertChanges or ChangesToSave builds a SettingChanges batch, store.Write applies it to the
 * fixture's file, and ReadSavedAlert reads one section back. The fixture's two helpers put exact
 * bytes into that file and read it back whole, so a test can set up the input and inspect the
 * written layout. A value that fails to parse or falls outside the accepted range is expected to
 * read back as that field's AlertSettings default.
 */
#include "settings/alert_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "settings/saved_settings.h"
#include "settings/setting_store.h"
#include "support/settings_file_test.h"

namespace pricelet {
namespace {

class AlertSettingsTest : public testing::SettingsFileTest {
  protected:
    // Binary mode writes the \n separators untranslated, so the expected section text compares
    // byte for byte.
    void FileHolds(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string FileText() {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(AlertSettingsTest, EachMarketKeepsItsOwnAlertAcrossASave) {
    // The file already holds a [Setting] section and a btcusd LastPrice, so the test shows the
    // write adds keys beside existing ones and leaves other sections intact.
    FileHolds("[Setting]\nIntervalSecond=30.000000\n[btcusd]\nLastPrice=100.000000\n");
    const AlertSettings usd{true, 40000, 30000.5, AlertCurrency::kMarket, 0.5};
    // std::nullopt for the lower bound: an unset bound must read back as unset, not as zero.
    const AlertSettings jpy{true, 5500000, std::nullopt, AlertCurrency::kYen, 0};
    SettingChanges changes;
    AddAlertChanges(changes, "btcusd", usd);
    AddAlertChanges(changes, "btcjpy", jpy);
    ASSERT_TRUE(Stored(store.Write(changes)));

    EXPECT_EQ(ReadSavedAlert(store, "btcusd"), usd);
    EXPECT_EQ(ReadSavedAlert(store, "btcjpy"), jpy);
    // A section absent from the file reads as default-constructed settings.
    EXPECT_EQ(ReadSavedAlert(store, "other"), AlertSettings{});
    const std::string text = FileText();
    // Numbers are written with six decimals, so 30000.5 becomes 30000.500000, and kMarket is
    // written as the word market. The alert keys follow LastPrice inside the same section.
    EXPECT_NE(text.find("[btcusd]\nLastPrice=100.000000\nAlertOn=true\nAlertUpper=40000.000000\n"
                        "AlertLower=30000.500000\nAlertCurrency=market\n"
                        "BalloonMinMovePercent=0.500000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Setting]\nIntervalSecond=30.000000\n"), std::string::npos) << text;
}

TEST_F(AlertSettingsTest, WhatIsNoNumberKeepsTheDefault) {
    struct Case {
        const char* section;
        AlertSettings expected;
    };
    // Each case is the whole body of section m. The second case shows 12abc is rejected outright,
    // not read as its leading 12. The third shows negatives, zero, the word yes, an unknown
    // currency and a negative percent all fall back to defaults. The fourth shows nan, inf and a
    // percent above 100 do too. The fifth shows spaces around a number are accepted.
    const Case cases[] = {
        // A file from before alerts: no alert, a balloon for every move.
        {"LastPrice=100.000000\n", {}},
        {"AlertOn=true\nAlertUpper=abc\nAlertLower=12abc\nBalloonMinMovePercent=much\n",
         {true, std::nullopt, std::nullopt, AlertCurrency::kMarket, 0}},
        {"AlertOn=yes\nAlertUpper=-5\nAlertLower=0\nAlertCurrency=euro\n"
         "BalloonMinMovePercent=-1\n",
         {}},
        {"AlertUpper=nan\nAlertLower=inf\nBalloonMinMovePercent=101\n", {}},
        {"AlertOn=true\nAlertUpper= 5500000 \nAlertCurrency=yen\nBalloonMinMovePercent=2\n",
         {true, 5500000, std::nullopt, AlertCurrency::kYen, 2}},
    };
    for (const Case& c : cases) {
        // The file is rewritten for every case, so each read sees only that case's section.
        FileHolds(std::string("[m]\n") + c.section);
        EXPECT_EQ(ReadSavedAlert(store, "m"), c.expected) << c.section;
    }
}

TEST_F(AlertSettingsTest, TheProgramsSaveKeepsTheAlertBesideTheRest) {
    SettingsToSave settings;
    settings.section = "btcusd";
    settings.lastPrice = 101.25;
    settings.alert = {true, std::nullopt, 90, AlertCurrency::kMarket, 1};
    // ChangesToSave turns the whole SettingsToSave, alert included, into one batch. The alert and
    // lastPrice therefore land in the same btcusd section from a single write.
    ASSERT_TRUE(Stored(store.Write(ChangesToSave(settings))));
    EXPECT_EQ(ReadSavedAlert(store, "btcusd"), settings.alert);
    EXPECT_EQ(ReadSavedMarket(store, "btcusd").lastPrice, 101.25);
}

}  // namespace
}  // namespace pricelet
