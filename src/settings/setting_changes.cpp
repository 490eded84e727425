/*
 * Collects section, key and text triples in call order; the typed setters only turn a flag or
 * number into text and append it, so a repeated key stays as two entries.
 */
#include "settings/setting_changes.h"

#include <utility>

#include "common/c_number.h"

namespace pricelet {

void SettingChanges::SetString(std::string section, std::string key, std::string value) {
    entries.push_back({std::move(section), std::move(key), std::move(value)});
}

void SettingChanges::SetBool(std::string section, std::string key, bool flag) {
    SetString(std::move(section), std::move(key), flag ? "true" : "false");
}

void SettingChanges::SetDouble(std::string section, std::string key, double number) {
    SetString(std::move(section), std::move(key), FormatFixed(number, 6));
}

}  // namespace pricelet
