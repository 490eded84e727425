#include "app/start_timeline.h"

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
    std::fprintf(file.get(), "%.*s %.6f\n", static_cast<int>(phase.size()), phase.data(),
                 std::chrono::duration<double>(now).count());
    std::fflush(file.get());
}

}  // namespace pricelet
