// A fresh folder under the system's temporary folder, removed with everything in
// it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pricelet::testing {

class TempDir {
  public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a
        // std::string copy.
        std::string pattern = (std::filesystem::temp_directory_path() / "pricelet-test-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Adds owner permissions to the root first, so remove_all can still go in if a test made
        // the folder read-only. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return root; }
    // Only builds the path; nothing is created on disk.
    std::string File(const std::string& name) const { return (root / name).string(); }

  private:
    std::filesystem::path root;
};

}  // namespace pricelet::testing
