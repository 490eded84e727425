#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet::feed {

// What reading a state file gave.
struct StateRead {
    enum class Kind {
        kAbsent,   // nothing kept yet
        kRead,     // `text` holds the file
        kRefused,  // something there that is no file of ours; `error` says what
    };
    Kind kind = Kind::kAbsent;
    std::string text;
    std::string error;
};

// The folder where the feed keeps what it learnt across restarts. Taken only
// when the feed's user or root owns it and every folder above it and no one
// else may write it: whoever may write there could put a link in place of a
// state file and have the feed write through it, or hand it a history of
// their choosing. A link to the folder is followed (systemd's state folders
// of a dynamic user are one); the files in it are never followed, and only
// regular files are read or replaced.
class StateFolder {
  public:
    // Nothing, with the reason in `error`, for a folder that is missing or
    // that others may change.
    static std::optional<StateFolder> Open(const std::string& path, std::string& error);

    StateFolder(StateFolder&& other) noexcept;
    StateFolder& operator=(StateFolder&& other) noexcept;
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;
    ~StateFolder();

    const std::string& Path() const { return path; }

    // The file `name`, when it is a regular file of at most `largest` bytes.
    // A pipe or device there is never waited on, a link never followed.
    StateRead Read(std::string_view name, std::size_t largest) const;

    // Replaces `name` with `text` as a whole: written to a partial file made
    // afresh beside it, then renamed over it. What stood at the partial file's
    // name (left by a crash, or a link or pipe) is removed first, never
    // written through; `notice` says when that was no file of ours. False,
    // with the reason in `error`, when it could not be written.
    bool Replace(std::string_view name, std::string_view text, std::string& notice,
                 std::string& error) const;

  private:
    StateFolder(int descriptor, std::string path) : descriptor(descriptor), path(std::move(path)) {}

    int descriptor = -1;
    std::string path;
};

}  // namespace pricelet::feed
