#include "content/static_export.h"

#include <fstream>

namespace pricelet::feed {

int ExportStatic(const FeedContent& content, const std::filesystem::path& dir, int minutes,
                 std::string& error) {
    int written = 0;
    for (const ExportItem& item : content.ExportItems(minutes)) {
        const Answer answer = content.Serve(item.role, item.path, item.query);
        if (answer.status != 200) {
            continue;
        }
        const std::filesystem::path relative(item.file);
        // Any ".." in the name is refused, even inside a file name, so every file stays under its
        // role folder.
        if (relative.is_absolute() || item.file.find("..") != std::string::npos) {
            error = "refusing to write outside the export folder: " + item.file;
            return -1;
        }
        const std::filesystem::path file = dir / RoleName(item.role) / relative;
        std::error_code code;
        std::filesystem::create_directories(file.parent_path(), code);
        if (code) {
            error = "cannot create " + file.parent_path().string() + ": " + code.message();
            return -1;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // Binary mode writes the body's bytes unchanged. A failed open or write shows in the
        // stream state, which is checked after close.
        out.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
        out.close();
        if (!out) {
            error = "cannot write " + file.string();
            return -1;
        }
        ++written;
    }
    return written;
}

}  // namespace pricelet::feed
