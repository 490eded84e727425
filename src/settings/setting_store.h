// The process-wide settings file: typed values over an INI file, read and
// written on every call, nothing cached.
#pragma once

#include <string>

#include "settings/setting_changes.h"

namespace pricelet {

// A value, and a section's name, is stored and read back cut to this many characters.
inline constexpr std::size_t kSettingValueMaxChars = 255;

// The settings file never grows past this by a write of the program: a handful
// of markets fill a few kilobytes, and the file is read whole at every read.
inline constexpr std::size_t kSettingsFileMaxBytes = 64 * 1024;

// What became of one write.
enum class SettingsWrite {
    kWritten,    // the file holds every change
    kUnchanged,  // it held them already and was left alone
    kPartly,     // the values that could be stored were; some could not (a line break)
    kTooLarge,   // the file would have grown past kSettingsFileMaxBytes: left as it was
    kFailed,     // no path, nothing to write, or the file could not be read or replaced
};

// The file holds every change of the write.
inline bool Stored(SettingsWrite result) {
    return result == SettingsWrite::kWritten || result == SettingsWrite::kUnchanged;
}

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
    // and makes the answer kPartly; the others are still written. A write that
    // would leave the file larger than kSettingsFileMaxBytes, and larger than it
    // was, changes nothing (kTooLarge); one that keeps an oversized file as large
    // or makes it smaller goes ahead.
    SettingsWrite Write(const SettingChanges& changes);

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
