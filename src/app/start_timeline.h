// The moments a start passes (application made, engine created, navigation
// started, ...), each as a line "phase seconds-since-the-epoch
// thread-CPU-seconds" in a file, for
// the start-up benchmark to set beside the floor's. Only a start asked to note
// them (a path given) opens anything; otherwise each note is one test.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace pricelet {

// The variable that names the file a start appends its timeline to.
inline constexpr const char* kStartTimelineVariable = "PRICELET_START_TIMELINE";

class StartTimeline {
  public:
    // Notes nothing when `path` is null or empty, or when the file cannot be opened.
    explicit StartTimeline(const char* path);

    // Appends the phase with the wall-clock time now; each phase at most once, so
    // a handler that runs again later (every update) does not move it.
    void Note(std::string_view phase);

    bool Noting() const { return file != nullptr; }

  private:
    struct Closer {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };
    std::unique_ptr<std::FILE, Closer> file;
    std::set<std::string, std::less<>> noted;
};

}  // namespace pricelet
