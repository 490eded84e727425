#include "app/start_timeline.h"

#include <time.h>

#include <chrono>

namespace pricelet {

StartTimeline::StartTimeline(const char* path) {
    if (path != nullptr && *path != '\0') {
        file.reset(std::fopen(path, "ae"));
    }
}

void StartTimeline::Note(std::string_view phase) {
    if (!file) {
        return;
    }
    if (!noted.emplace(phase).second) {
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The work this thread has done so far does not depend on what else the
    // machine runs, as the wall-clock time does.
    timespec work{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &work);
    std::fprintf(file.get(), "%.*s %.6f %.6f\n", static_cast<int>(phase.size()), phase.data(),
                 std::chrono::duration<double>(now).count(),
                 static_cast<double>(work.tv_sec) + static_cast<double>(work.tv_nsec) / 1e9);
    std::fflush(file.get());
}

}  // namespace pricelet
