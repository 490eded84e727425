// A throw-away home folder with the XDG variables pointing into it, so tests of
// per-user locations never touch the real ones.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pricelet::testing {

class TempHome {
  public:
    TempHome() {
        // A writable array, because mkdtemp fills in the X's in place.
        char pattern[] = "/tmp/pricelet-home-XXXXXX";
        root = ::mkdtemp(pattern);
        // The previous values are saved before they are overwritten, so the destructor can put
        // them back.
        Save("HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_CONFIG_HOME");
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    }
    ~TempHome() {
        // Each variable gets its saved value back, or is unset again if it was absent before.
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Root() const { return root; }

    // Writes a file (and its folders) below the home folder; returns its path.
    std::string WriteFile(
        const std::string& relative, const std::string& content,
        std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                       std::filesystem::perms::owner_write) const {
        const auto path = root / relative;
        // Creates any missing folders between the home folder and the file.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, before the
        // permissions are set. Binary mode writes the bytes without newline translation.
        std::ofstream(path, std::ios::binary) << content;
        // Replaces the file's whole mode; the default leaves only owner read and write.
        std::filesystem::permissions(path, perms);
        return path.string();
    }

  private:
    void Save(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // nullopt tells an unset variable apart from one set to an empty string.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::filesystem::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

}  // namespace pricelet::testing
