// The process-wide settings file: typed values over an INI file, read and
// written on every call, nothing cached.
#pragma once

#include <string>

namespace pricelet {

// A value read back is cut to this many characters.
inline constexpr std::size_t kSettingValueMaxChars = 255;

class SettingStore {
  public:
    static SettingStore& Instance();

    void SetFilePath(const std::string& path);
    const std::string& FilePath() const { return filePath; }

    // False, and `value` untouched, when no path is set; otherwise `value` becomes
    // the stored text (empty when missing) and the answer is whether it is non-empty.
    bool ReadString(const std::string& section, const std::string& key, std::string& value) const;
    // "true" exactly (case-sensitive) reads as true; any other non-empty text as false.
    bool ReadBool(const std::string& section, const std::string& key, bool& flag) const;
    // The C library's text-to-double rule in the C locale.
    bool ReadDouble(const std::string& section, const std::string& key, double& number) const;

    // Creates the file, the section and the key as needed; other sections and keys
    // stay as they were. The file is replaced atomically, so it is never half-written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteBool(const std::string& section, const std::string& key, bool flag);
    // Written as "%f" in the C locale (15 becomes 15.000000).
    bool WriteDouble(const std::string& section, const std::string& key, double number);

  private:
    SettingStore() = default;
    std::string filePath;
};

}  // namespace pricelet
