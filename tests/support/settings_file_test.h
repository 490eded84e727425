// A test with the one settings store of the process pointed at a fresh file of
// its own, and put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "settings/setting_store.h"
#include "support/temp_dir.h"

namespace pricelet::testing {

class SettingsFileTest : public ::testing::Test {
  protected:
    SettingsFileTest() : path(temp.File("Pricelet.ini")) {
        previousPath = store.FilePath();
        store.SetFilePath(path);
    }
    ~SettingsFileTest() override { store.SetFilePath(previousPath); }

    TempDir temp;
    SettingStore& store = SettingStore::Instance();
    std::string path;
    std::string previousPath;
};

}  // namespace pricelet::testing
