#include "settings/setting_store.h"

#include "common/c_number.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "settings/ini_document.h"

namespace pricelet {

namespace {

// A market's section is named by its page: a name megabytes long is cut as a
// value is, the same for every read and write, so the long name still finds
// what it stored.
std::string StoredSectionName(const std::string& section) {
    return Utf8Prefix(section, kSettingValueMaxChars);
}

}  // namespace

SettingStore& SettingStore::Instance() {
    static SettingStore instance;
    return instance;
}

void SettingStore::SetFilePath(const std::string& path) {
    filePath = path;
}

void SettingStore::RemoveAbandonedWrites() const {
    if (!filePath.empty()) {
        RemoveAbandonedReplacements(filePath, std::chrono::minutes(1));
    }
}

bool SettingStore::ReadString(const std::string& section, const std::string& key,
                              std::string& value) const {
    if (filePath.empty()) {
        return false;
    }
    std::string text;
    std::string found;
    if (ReadWholeFile(filePath, text, Links::kRefuse) == FileRead::kRead) {
        found = IniDocument(text).Value(StoredSectionName(section), key).value_or("");
    }
    value = Utf8Prefix(DecodeUtf8Lossy(found), kSettingValueMaxChars);
    return !value.empty();
}

bool SettingStore::ReadBool(const std::string& section, const std::string& key, bool& flag) const {
    std::string text;
    if (!ReadString(section, key, text)) {
        return false;
    }
    flag = text == "true";
    return true;
}

bool SettingStore::ReadDouble(const std::string& section, const std::string& key,
                              double& number) const {
    std::string text;
    if (!ReadString(section, key, text)) {
        return false;
    }
    number = ParseLeadingDouble(text);
    return true;
}

SettingsWrite SettingStore::Write(const SettingChanges& changes) {
    if (filePath.empty() || changes.Empty()) {
        return SettingsWrite::kFailed;
    }
    std::string text;
    // A file that exists but cannot be read is never replaced by one that would
    // hold only these keys. A link at the settings path is refused: a link planted
    // there would otherwise make the program read and rewrite another file.
    if (ReadWholeFile(filePath, text, Links::kRefuse) == FileRead::kFailed) {
        return SettingsWrite::kFailed;
    }
    IniDocument document(text);
    bool allSet = true;
    bool anySet = false;
    for (const SettingChanges::Entry& entry : changes.Entries()) {
        // Stored as it will be read back: a page value megabytes long must not
        // grow the file by megabytes on every save.
        const bool set = document.Set(StoredSectionName(entry.section), entry.key,
                                      Utf8Prefix(entry.value, kSettingValueMaxChars));
        allSet = allSet && set;
        anySet = anySet || set;
    }
    if (!anySet) {
        return SettingsWrite::kFailed;
    }
    // Saves come often (each market page left saves); one that changes nothing
    // leaves the file alone.
    const std::string changed = document.Text();
    if (changed == text) {
        return allSet ? SettingsWrite::kUnchanged : SettingsWrite::kPartly;
    }
    // Sections are named by pages: whatever slips past the market rule still
    // cannot make the file, read whole on every read, grow without end.
    if (changed.size() > kSettingsFileMaxBytes && changed.size() > text.size()) {
        return SettingsWrite::kTooLarge;
    }
    if (!ReplaceWholeFile(filePath, changed)) {
        return SettingsWrite::kFailed;
    }
    return allSet ? SettingsWrite::kWritten : SettingsWrite::kPartly;
}

bool SettingStore::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
    SettingChanges changes;
    changes.SetString(section, key, value);
    return Stored(Write(changes));
}

bool SettingStore::WriteBool(const std::string& section, const std::string& key, bool flag) {
    SettingChanges changes;
    changes.SetBool(section, key, flag);
    return Stored(Write(changes));
}

bool SettingStore::WriteDouble(const std::string& section, const std::string& key, double number) {
    SettingChanges changes;
    changes.SetDouble(section, key, number);
    return Stored(Write(changes));
}

}  // namespace pricelet
