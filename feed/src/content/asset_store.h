#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "content/roles.h"

namespace pricelet::feed {

// Where the files the feed serves come from: its own templates and styles, the
// scripts Debian installs, and the chart library npm installs into the build.
struct WebFolders {
    std::filesystem::path dataDir;         // templates/ and assets/ of the feed
    std::filesystem::path nodeModulesDir;  // node_modules of the feed's web packages
    std::filesystem::path systemJsDir;     // /usr/share/javascript
};

struct Asset {
    std::string contentType;
    std::string bytes;
};

// Every file is read once at start: a missing library is reported before the
// first request, not as a broken page later.
class AssetStore {
  public:
    // Throws std::runtime_error naming the first file that cannot be read.
    static AssetStore Load(const WebFolders& folders);

    const Asset* Find(Role role, const std::string& path) const;
    const std::string& Template(const std::string& name) const;

    const std::map<std::pair<Role, std::string>, Asset>& All() const { return assets; }

  private:
    void Add(Role role, std::string path, const std::filesystem::path& file);

    std::map<std::pair<Role, std::string>, Asset> assets;
    std::map<std::string, std::string> templates;
};

std::string ContentTypeOf(const std::string& path);

}  // namespace pricelet::feed
