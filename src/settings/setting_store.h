// The process-wide settings file: typed values over an INI file, read and
// written on every call, nothing cached.
#pragma once

#include <string>

#include "settings/setting_changes.h"

namespace pricelet {

// A value, and a section's name, is stored and read back cut to this many characters.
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

    // Creates the file, the sections and the keys as needed; other sections and
    // keys stay as they were. All the changes go into one atomic replacement of the
    // file, so it is never half-written and never holds half of them; changes that
    // leave the text as it was do not touch the file. Each value is cut to
    // kSettingValueMaxChars first. A value that
    // cannot be stored (a line break or a zero byte would inject keys) is left out
    // and makes the answer false; the others are still written.
    bool Write(const SettingChanges& changes);

    // One-key forms of Write.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteBool(const std::string& section, const std::string& key, bool flag);
    bool WriteDouble(const std::string& section, const std::string& key, double number);

    // Deletes what saves cut short by a kill left beside the file: temporary
    // files over a minute old (a younger one may be another instance saving).
    void RemoveAbandonedWrites() const;

  private:
    SettingStore() = default;
    std::string filePath;
};

}  // namespace pricelet
