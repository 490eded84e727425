// Values meant to reach the settings file together: the store writes them in
// one replacement, so a kill leaves all of them or none of them.
#pragma once

#include <string>
#include <vector>

namespace pricelet {

class SettingChanges {
  public:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };

    void SetString(std::string section, std::string key, std::string value);
    // "true" or "false".
    void SetBool(std::string section, std::string key, bool flag);
    // "%f" in the C locale (15 becomes 15.000000).
    void SetDouble(std::string section, std::string key, double number);

    // In the order they were set; a later value for the same key wins.
    const std::vector<Entry>& Entries() const { return entries; }
    bool Empty() const { return entries.empty(); }

  private:
    std::vector<Entry> entries;
};

}  // namespace pricelet
