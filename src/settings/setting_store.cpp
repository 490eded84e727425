#include "settings/setting_store.h"

#include "common/c_number.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "settings/ini_document.h"

namespace pricelet {

SettingStore& SettingStore::Instance() {
    static SettingStore instance;
    return instance;
}

void SettingStore::SetFilePath(const std::string& path) {
    filePath = path;
}

bool SettingStore::ReadString(const std::string& section, const std::string& key,
                              std::string& value) const {
    if (filePath.empty()) {
        return false;
    }
    std::string text;
    std::string found;
    if (ReadWholeFile(filePath, text) == FileRead::kRead) {
        found = IniDocument(text).Value(section, key).value_or("");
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

bool SettingStore::WriteString(const std::string& section, const std::string& key,
                               const std::string& value) {
    if (filePath.empty()) {
        return false;
    }
    std::string text;
    // A file that exists but cannot be read is never replaced by one that would
    // hold only this key.
    if (ReadWholeFile(filePath, text) == FileRead::kFailed) {
        return false;
    }
    IniDocument document(text);
    if (!document.Set(section, key, value)) {
        return false;
    }
    return ReplaceWholeFile(filePath, document.Text());
}

bool SettingStore::WriteBool(const std::string& section, const std::string& key, bool flag) {
    return WriteString(section, key, flag ? "true" : "false");
}

bool SettingStore::WriteDouble(const std::string& section, const std::string& key, double number) {
    return WriteString(section, key, FormatFixed(number, 6));
}

}  // namespace pricelet
