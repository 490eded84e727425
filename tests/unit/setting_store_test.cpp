/*
 * Tests of the settings store, which reads and writes keys in a file of "[section]" headers and
 * "key=value" lines through one shared object. Every test works on the fixture's `store` and the
 * file at `path` inside the temporary folder `temp`, so expectations can be compared byte for
 * byte. Slurp and Spit read and set that raw file. Single-key reads and writes return bool, while
 * batches built in SettingChanges go through Write and return a SettingsWrite result. The tests
 * cover value encodings, the 255-character cut, leaving an unchanged file alone, the size bound,
 * refusals, symbolic links, and files that stay whole when a writer is killed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "settings/setting_store.h"
#include "support/killed_writer.h"
#include "support/settings_file_test.h"
#include "support/temp_dir.h"

namespace pricelet {
namespace {

// Reads the whole file in binary mode, so newline bytes compare exactly as written.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the file is complete and
// closed before the store opens it.
void Spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `store`, `path` and `temp`, used throughout, come from testing::SettingsFileTest.
class SettingStoreTest : public testing::SettingsFileTest {};

TEST_F(SettingStoreTest, InstanceIsOneObject) {
    // The kill tests depend on this: their child-side lambdas reach the store through Instance()
    // and so act on the same object and path as `store`.
    EXPECT_EQ(&SettingStore::Instance(), &store);
}

TEST_F(SettingStoreTest, NothingHappensBeforeThePathIsSet) {
    store.SetFilePath("");
    std::string value = "untouched";
    bool flag = true;
    double number = 7.5;
    EXPECT_FALSE(store.ReadString("Setting", "Key", value));
    EXPECT_FALSE(store.ReadBool("Setting", "Key", flag));
    EXPECT_FALSE(store.ReadDouble("Setting", "Key", number));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 7.5);
    EXPECT_FALSE(store.WriteString("Setting", "Key", "v"));
    EXPECT_FALSE(store.WriteBool("Setting", "Key", true));
    EXPECT_FALSE(store.WriteDouble("Setting", "Key", 1.0));
    // An empty folder shows that neither a file nor a folder was made.
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST_F(SettingStoreTest, FirstWriteCreatesTheFileWithJustThatKey) {
    std::string value = "untouched";
    EXPECT_FALSE(store.ReadString("Setting", "LastMarket", value));
    EXPECT_EQ(value, "");  // a read with a path set always hands back what it found
    // A failed read does not create the file.
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(store.WriteString("Setting", "LastMarket", "cdbpi_btcusd"));
    // A new file holds only the written section and key, each line ending in a newline.
    EXPECT_EQ(Slurp(path), "[Setting]\nLastMarket=cdbpi_btcusd\n");
    ASSERT_TRUE(store.ReadString("Setting", "LastMarket", value));
    EXPECT_EQ(value, "cdbpi_btcusd");

    // Deleted while the program runs: reads fail, the next write starts afresh.
    std::filesystem::remove(path);
    EXPECT_FALSE(store.ReadString("Setting", "LastMarket", value));
    ASSERT_TRUE(store.WriteDouble("Setting", "IntervalSecond", 60));
    // The new file lacks LastMarket, so nothing of the deleted file was kept in memory. A double
    // is written with six decimals, so 60 becomes "60.000000".
    EXPECT_EQ(Slurp(path), "[Setting]\nIntervalSecond=60.000000\n");
}

// One row per stored line. `found` is the expected return of all three reads. `text` is the
// expected string even when nothing is found, and `flag` and `number` are checked only when
// something is found.
struct StoredCase {
    const char* what;
    std::string stored;  // the line of the key in section [Setting]; empty: no line
    bool found;
    std::string text;
    bool flag;
    double number;
};

void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << c.what;
}

class SettingStoreReadTest : public SettingStoreTest,
                             public ::testing::WithParamInterface<StoredCase> {};

TEST_P(SettingStoreReadTest, ReadsEachTypeFromTheStoredText) {
    const StoredCase& c = GetParam();
    // An [Other] section follows with the same key, so a reader that ignored section boundaries
    // would return "elsewhere". An empty `stored` leaves a blank line under [Setting].
    Spit(path, "[Setting]\n" + c.stored + "\n[Other]\nKey=elsewhere\n");
    std::string text = "default";
    bool flag = true;
    double number = -1.5;
    EXPECT_EQ(store.ReadString("Setting", "Key", text), c.found);
    EXPECT_EQ(store.ReadBool("Setting", "Key", flag), c.found);
    EXPECT_EQ(store.ReadDouble("Setting", "Key", number), c.found);
    EXPECT_EQ(text, c.text);
    if (c.found) {
        EXPECT_EQ(flag, c.flag);
        EXPECT_DOUBLE_EQ(number, c.number);
    } else {  // the caller's defaults stand
        EXPECT_TRUE(flag);
        EXPECT_EQ(number, -1.5);
    }
}

// The rows show the rules. An empty value counts as missing for all three types. A bool is true
// only for exactly "true", so "True", "1" and "yes" read as false but found. A double takes the
// leading number, so "12.5kg" gives 12.5 and "abc" gives 0.0, still found. Surrounding quotes are
// stripped and inner blanks kept, so "\"   42\"" reads as "   42" and 42.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingStoreReadTest,
    ::testing::Values(
        StoredCase{"missing key", "", false, "", true, -1.5},
        StoredCase{"empty value", "Key=", false, "", true, -1.5},
        StoredCase{"true", "Key=true", true, "true", true, 0.0},
        StoredCase{"capital True", "Key=True", true, "True", false, 0.0},
        StoredCase{"digit 1", "Key=1", true, "1", false, 1.0},
        StoredCase{"yes", "Key=yes", true, "yes", false, 0.0},
        StoredCase{"no number", "Key=abc", true, "abc", false, 0.0},
        StoredCase{"number then letters", "Key=12.5kg", true, "12.5kg", false, 12.5},
        StoredCase{"leading blanks, quoted", "Key=\"   42\"", true, "   42", false, 42.0},
        StoredCase{"written double", "Key=15.000000", true, "15.000000", false, 15.0}));

// A value is cut to what a read gives back before it reaches the file: a page
// input holding megabytes must not grow the file by megabytes on every save.
TEST_F(SettingStoreTest, ValuesAreStoredAndReadBackCutTo255Characters) {
    // 300 characters, cut to 255.
    std::string ascii(300, 'a');
    std::string japanese;
    for (int i = 0; i < 300; ++i) {
        // Each repeat adds three bytes, giving 900 bytes. The expected 255 * 3 = 765 bytes show
        // that the cut counts characters, not bytes, and never splits one.
        japanese += "\xE3\x81\x82";
    }
    // 4 << 20 is 4,194,304 characters.
    const std::string huge(4 << 20, '7');
    ASSERT_TRUE(store.WriteString("Setting", "Ascii", ascii));
    ASSERT_TRUE(store.WriteString("Setting", "Japanese", japanese));
    ASSERT_TRUE(store.WriteString("Setting", "Huge", huge));
    std::string value;
    ASSERT_TRUE(store.ReadString("Setting", "Ascii", value));
    EXPECT_EQ(value, std::string(255, 'a'));
    ASSERT_TRUE(store.ReadString("Setting", "Japanese", value));
    EXPECT_EQ(value, japanese.substr(0, 255 * 3));
    ASSERT_TRUE(store.ReadString("Setting", "Huge", value));
    EXPECT_EQ(value, std::string(255, '7'));
    // The file itself holds the cut values, so the cut happens before writing, not only when
    // reading.
    EXPECT_EQ(Slurp(path), "[Setting]\nAscii=" + std::string(255, 'a') +
                               "\nJapanese=" + japanese.substr(0, 255 * 3) +
                               "\nHuge=" + std::string(255, '7') + "\n");
}

// A section is named by the market page: a name megabytes long is cut as a value
// is, and the long name still reads what it wrote.
TEST_F(SettingStoreTest, SectionNamesAreCutTo255CharactersLikeValues) {
    // 300 three-byte characters, 900 bytes in all.
    const std::string japanese = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) {
            text += "\xE3\x81\x82";
        }
        return text;
    }();
    const struct {
        const char* name;
        std::string section;
        std::string stored;
    } cases[] = {
        {"a megabyte", std::string(1 << 20, 's'), std::string(255, 's')},
        {"multi-byte characters", japanese, japanese.substr(0, 255 * 3)},
        {"exactly 255", std::string(255, 'x'), std::string(255, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no file, so the file holds only that case's section.
        std::filesystem::remove(path);
        ASSERT_TRUE(store.WriteDouble(c.section, "LastPrice", 2.5));
        const std::string file = Slurp(path);
        // Compared whole, but not printed whole: a megabyte helps nobody read.
        EXPECT_EQ(file.size(), c.stored.size() + 22);
        EXPECT_TRUE(file == "[" + c.stored + "]\nLastPrice=2.500000\n");
        double number = 0.0;
        ASSERT_TRUE(store.ReadDouble(c.section, "LastPrice", number));
        EXPECT_EQ(number, 2.5);
        // Both the full name and the cut name find the key, so lookups cut section names the same
        // way writes do.
        ASSERT_TRUE(store.ReadDouble(c.stored, "LastPrice", number));
        EXPECT_EQ(number, 2.5);
    }
}

// Saves come often (every frame navigation of a market page); one that changes
// nothing leaves the file alone.
TEST_F(SettingStoreTest, AWriteThatChangesNothingLeavesTheFileAlone) {
    SettingChanges changes;
    changes.SetString("Setting", "LastMarket", "m");
    changes.SetDouble("m", "LastPrice", 1.5);
    changes.SetString("m", "Long", std::string(300, 'x'));
    ASSERT_EQ(store.Write(changes), SettingsWrite::kWritten);
    // A second name for the file as it is now: a replacement leaves it behind.
    const std::string sameFile = temp.File("same-file");
    ASSERT_EQ(::link(path.c_str(), sameFile.c_str()), 0);
    // A replacement puts a new inode at `path` while the hard link keeps the old one, so equal
    // inode numbers mean the file was not replaced.
    const auto isSameFile = [&] {
        struct stat current {};
        struct stat kept {};
        return ::stat(path.c_str(), &current) == 0 && ::stat(sameFile.c_str(), &kept) == 0 &&
               current.st_ino == kept.st_ino;
    };

    EXPECT_EQ(store.Write(changes), SettingsWrite::kUnchanged) << "nothing to change is no failure";
    EXPECT_TRUE(isSameFile()) << "the file was replaced";

    changes.SetDouble("m", "LastPrice", 2.5);
    ASSERT_EQ(store.Write(changes), SettingsWrite::kWritten);
    // A real change swaps in a new file instead of editing it in place, which is why the inodes
    // now differ.
    EXPECT_FALSE(isSameFile());
    EXPECT_NE(Slurp(path).find("LastPrice=2.500000\n"), std::string::npos);
}

// Section names come from pages, so the file has a size it never grows past: a
// write that would is refused whole, and the file stays byte for byte as it was.
TEST_F(SettingStoreTest, AWriteThatWouldGrowTheFilePastItsBoundChangesNothing) {
    // The 19-byte head, then bytes - 20 padding characters, then "\n" add up to exactly `bytes`.
    // Every case passes sizes far above 20.
    const auto fileOf = [](std::size_t bytes) {
        // A comment line of padding makes a file of exactly `bytes` bytes.
        const std::string head = "[Setting]\nKey=abc\n;";
        return head + std::string(bytes - head.size() - 1, 'p') + "\n";
    };
    // What adding the key "LastPrice" in a new section "m" adds besides its value.
    const std::size_t newSection = std::string("\n[m]\nLastPrice=\n").size();
    struct Case {
        const char* name;
        std::size_t fileBytes;
        std::string section;
        std::string key;
        std::string value;
        SettingsWrite result;
    };
    // The second and third rows start at the bound minus 20. A 4-byte value lands exactly on the
    // bound and is written, so the bound is inclusive, while 5 bytes is one past and is refused. A
    // file already 10 bytes over may still be rewritten if it does not grow: "abc" to "abcd" is
    // refused, "xyz" and "x" are written.
    const Case cases[] = {
        {"a new section that fits", kSettingsFileMaxBytes - 100, "m", "LastPrice", "1",
         SettingsWrite::kWritten},
        {"a new section exactly to the bound", kSettingsFileMaxBytes - newSection - 4, "m",
         "LastPrice", "1234", SettingsWrite::kWritten},
        {"a new section one byte past the bound", kSettingsFileMaxBytes - newSection - 4, "m",
         "LastPrice", "12345", SettingsWrite::kTooLarge},
        {"a file already past the bound grows", kSettingsFileMaxBytes + 10, "Setting", "Key",
         "abcd", SettingsWrite::kTooLarge},
        {"a file already past the bound keeps its size", kSettingsFileMaxBytes + 10, "Setting",
         "Key", "xyz", SettingsWrite::kWritten},
        {"a file already past the bound shrinks", kSettingsFileMaxBytes + 10, "Setting", "Key", "x",
         SettingsWrite::kWritten},
    };
    for (const Case& c : cases) {
        const std::string before = fileOf(c.fileBytes);
        ASSERT_EQ(before.size(), c.fileBytes) << c.name;
        Spit(path, before);
        SettingChanges changes;
        changes.SetString(c.section, c.key, c.value);
        EXPECT_EQ(store.Write(changes), c.result) << c.name;
        const std::string after = Slurp(path);
        std::string value;
        // After a refusal the key may be missing (the new section "m") or still hold "abc", so the
        // read may fail only then.
        ASSERT_TRUE(store.ReadString(c.section, c.key, value) ||
                    c.result == SettingsWrite::kTooLarge)
            << c.name;
        if (c.result == SettingsWrite::kTooLarge) {
            EXPECT_EQ(after, before) << c.name;
            EXPECT_NE(value, c.value) << c.name;
        } else {
            // A written file stays within the bound, or within its old size if it was already
            // larger.
            EXPECT_LE(after.size(), std::max(kSettingsFileMaxBytes, before.size())) << c.name;
            EXPECT_EQ(value, c.value) << c.name;
        }
        // Exactly one entry means that neither a refused write nor a successful one leaves a
        // temporary file beside the settings file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name << ": something was left beside the file";
    }
}

TEST_F(SettingStoreTest, TypedWritesUseTheirEncodings) {
    ASSERT_TRUE(store.WriteBool("Setting", "On", true));
    ASSERT_TRUE(store.WriteBool("Setting", "Off", false));
    ASSERT_TRUE(store.WriteDouble("Setting", "Interval", 15));
    ASSERT_TRUE(store.WriteDouble("Setting", "Price", -0.1234567));
    // Bools are written as "true" and "false". Doubles use six decimals, so -0.1234567 rounds to
    // -0.123457. New keys follow in the order written.
    EXPECT_EQ(Slurp(path), "[Setting]\nOn=true\nOff=false\nInterval=15.000000\nPrice=-0.123457\n");
    double number = 0;
    ASSERT_TRUE(store.ReadDouble("Setting", "Interval", number));
    EXPECT_EQ(number, 15.0);
    bool flag = false;
    ASSERT_TRUE(store.ReadBool("Setting", "On", flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(store.ReadBool("Setting", "Off", flag));
    EXPECT_FALSE(flag);
}

// Comments, blank lines, other sections and key order survive, and a changed key is replaced where
// it stands. A new section is appended after a blank line.
TEST_F(SettingStoreTest, WriteKeepsUnrelatedSectionsAndKeys) {
    const std::string original =
        "; kept\n[Setting]\nIntervalSecond=60.000000\nLastMarket=a\n\n[mtgox]\nLastPrice=1.0\n";
    Spit(path, original);
    ASSERT_TRUE(store.WriteString("Setting", "LastMarket", "b"));
    ASSERT_TRUE(store.WriteString("btcchina", "LastPrice", "2.0"));
    EXPECT_EQ(Slurp(path),
              "; kept\n[Setting]\nIntervalSecond=60.000000\nLastMarket=b\n\n[mtgox]\n"
              "LastPrice=1.0\n\n[btcchina]\nLastPrice=2.0\n");
}

TEST_F(SettingStoreTest, RefusedWritesLoseNothing) {
    const std::string original = "[Setting]\nKey=old\n";
    Spit(path, original);
    // A value holding a newline could not stay one key=value line. It is refused, and the file is
    // untouched.
    EXPECT_FALSE(store.WriteString("Setting", "Key", "two\nlines"));
    EXPECT_EQ(Slurp(path), original);

    // A file the user made read-only stays as it is, even for root.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(store.WriteString("Setting", "Key", "new"));
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Slurp(path), original);

    // A folder that is not there: nothing is created.
    store.SetFilePath(temp.File("missing/Pricelet.ini"));
    // A write into a folder that does not exist fails and does not create the folder.
    EXPECT_FALSE(store.WriteString("Setting", "Key", "new"));
    EXPECT_FALSE(std::filesystem::exists(temp.File("missing")));
}

// The write replaces the file, so the new file must be given the old mode (owner read and write,
// group read). Only "Pricelet.ini" may remain in the folder afterwards.
TEST_F(SettingStoreTest, ReplacementKeepsPermissionsAndLeavesNoTemporaryFile) {
    Spit(path, "[Setting]\nKey=old\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_TRUE(store.WriteString("Setting", "Key", "new"));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
        EXPECT_EQ(entry.path().filename(), "Pricelet.ini");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// A link planted at the settings path must not make the program read or rewrite
// another file of the user: the link is neither read nor written through.
TEST_F(SettingStoreTest, NeverReadsOrWritesThroughASymbolicLink) {
    const std::string target = temp.File("other-file");
    const std::string original = "[Setting]\nKey=old\nsecret=1\n";
    Spit(target, original);
    // `path` becomes a link to a file holding the same section and key, so a read or write that
    // followed the link would succeed.
    std::filesystem::create_symlink(target, path);

    std::string value;
    EXPECT_FALSE(store.ReadString("Setting", "Key", value));
    EXPECT_FALSE(store.WriteString("Setting", "Key", "new"));
    EXPECT_EQ(Slurp(target), original);
    // The link is not replaced by a regular file either.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// Every call rereads the file, so a hand edit between calls is seen at once.
TEST_F(SettingStoreTest, NothingIsCachedBetweenCalls) {
    ASSERT_TRUE(store.WriteString("Setting", "Key", "mine"));
    Spit(path, "[Setting]\nKey=edited by hand\n");
    std::string value;
    ASSERT_TRUE(store.ReadString("Setting", "Key", value));
    EXPECT_EQ(value, "edited by hand");
}

// A child writes an ever larger counter and is killed at random moments. The
// file must then hold the last value the child reported or the one being
// written, and everything else untouched.
TEST_F(SettingStoreTest, KilledInTheMiddleOfAWriteTheFileIsOldOrNew) {
    // 200 filler lines of 46 to 48 bytes, 9,490 bytes in all, give each rewrite more to copy than
    // the single counter line.
    std::string filler;
    for (int i = 0; i < 200; ++i) {
        filler += "Key" + std::to_string(i) + "=" + std::string(40, 'x') + "\n";
    }
    Spit(path, "[Other]\n" + filler + "[Setting]\nCounter=0\n");

    // A fixed seed makes the sequence of random draws the same on every run.
    std::mt19937 random(12345);
    long last = 0;
    for (int round = 0; round < 60; ++round) {
        // Counting starts from what the file held after the last round. The lambda captures
        // nothing, so it reaches the store through Instance(). The call returns the last value the
        // child reported as written.
        const long reported = testing::WriteUntilKilled(
            last + 1,
            [](long next) {
                return SettingStore::Instance().WriteString("Setting", "Counter",
                                                            std::to_string(next));
            },
            std::chrono::milliseconds(20), random);

        std::string value;
        ASSERT_TRUE(store.ReadString("Setting", "Counter", value)) << "round " << round;
        const long stored = std::stol(value);
        // The write under way at the kill either landed completely (reported + 1) or not at all.
        EXPECT_TRUE(stored == reported || stored == reported + 1)
            << "round " << round << ": stored " << stored << ", reported " << reported;
        // Apart from the counter, the file matches byte for byte, so no write left it cut short or
        // mixed.
        EXPECT_EQ(Slurp(path), "[Other]\n" + filler + "[Setting]\nCounter=" + value + "\n");
        last = stored;
    }
    EXPECT_GT(last, 0) << "the writers never got a write done";
}

TEST_F(SettingStoreTest, ChangesGoInTogetherAndALaterValueWins) {
    Spit(path, "; kept\n[Setting]\nKey=old\n");
    SettingChanges changes;
    changes.SetString("Setting", "Key", "first");
    changes.SetBool("Setting", "On", true);
    changes.SetDouble("market", "LastPrice", 15);
    // The later value for the same key replaces "first" inside the batch. The whole batch lands in
    // one write: On is appended under [Setting] and [market] is added at the end.
    changes.SetString("Setting", "Key", "second");
    ASSERT_EQ(store.Write(changes), SettingsWrite::kWritten);
    EXPECT_EQ(Slurp(path),
              "; kept\n[Setting]\nKey=second\nOn=true\n\n[market]\nLastPrice=15.000000\n");
}

TEST_F(SettingStoreTest, ARefusedValueIsLeftOutAndTheOthersAreWritten) {
    Spit(path, "[Setting]\nKey=old\nOther=old\n");
    SettingChanges changes;
    changes.SetString("Setting", "Key", "two\nlines");
    changes.SetString("Setting", "Other", "new");
    // One refused value makes the result kPartly. The refused key keeps its old value while Other
    // is written.
    EXPECT_EQ(store.Write(changes), SettingsWrite::kPartly);
    EXPECT_EQ(Slurp(path), "[Setting]\nKey=old\nOther=new\n");

    // Nothing to write creates no file.
    store.SetFilePath(temp.File("none.ini"));
    // An empty batch reports kFailed.
    EXPECT_EQ(store.Write(SettingChanges()), SettingsWrite::kFailed);
    SettingChanges refusedOnly;
    // The length argument keeps the embedded zero byte in the 10-byte string. Such a value is
    // refused, and a batch holding only refused values also reports kFailed.
    refusedOnly.SetString("Setting", "Key", std::string("zero\0byte", 10));
    EXPECT_EQ(store.Write(refusedOnly), SettingsWrite::kFailed);
    EXPECT_FALSE(std::filesystem::exists(temp.File("none.ini")));
}

// Every key of a set names the generation it was written in: after a kill they
// must all name the same one, the old or the new.
TEST_F(SettingStoreTest, KilledWhileWritingASetTheFileHoldsOneWholeSet) {
    // Five keys spread over three sections, so a set touches several places in the file.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"market", "currencybtc_currency1"}, {"market", "LastPrice"},
        {"Setting", "IntervalSecond"},       {"Setting", "LastMarket"},
        {"other", "btccurrency_btc5"},
    };
    const auto writeSet = [&keys](long generation) {
        SettingChanges changes;
        for (const auto& [section, key] : keys) {
            changes.SetString(section, key, std::to_string(generation));
        }
        // Stored turns the SettingsWrite result into a bool, as WriteString returns in the other
        // kill test.
        return Stored(SettingStore::Instance().Write(changes));
    };
    // Generation 0 is written first, so every key exists before the first kill.
    ASSERT_TRUE(writeSet(0));

    std::mt19937 random(54321);
    long last = 0;
    for (int round = 0; round < 40; ++round) {
        const long reported =
            testing::WriteUntilKilled(last + 1, writeSet, std::chrono::milliseconds(20), random);
        std::string first;
        ASSERT_TRUE(store.ReadString("market", "currencybtc_currency1", first));
        for (const auto& [section, key] : keys) {
            std::string value;
            ASSERT_TRUE(store.ReadString(section, key, value)) << key;
            // Every key must equal the first key's value, so a kill never leaves part of a set
            // from one write and part from another.
            EXPECT_EQ(value, first) << "round " << round << ": " << section << "." << key;
        }
        const long stored = std::stol(first);
        EXPECT_TRUE(stored == reported || stored == reported + 1)
            << "round " << round << ": stored " << stored << ", reported " << reported;
        last = stored;
    }
    EXPECT_GT(last, 0) << "the writers never got a write done";
}

}  // namespace
}  // namespace pricelet
