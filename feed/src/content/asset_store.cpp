/*
 * Reads every asset and page template from disk once, in Load, and keeps their bytes in memory so
 * they can be served without touching files again. Assets are keyed by a role together with the
 * URL path they are served under, and each one's content type is chosen from the suffix of that
 * path, not of the file. Templates are kept by bare name. Any file that cannot be read makes Load
 * throw, so a store is returned only when all of its files were read. Find answers with null for
 * an unknown asset, while Template throws for an unknown name.
 */
#include "content/asset_store.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pricelet::feed {
namespace {

// Binary mode keeps the bytes as they are on disk, which PNG images need. It throws both when the
// file cannot be opened and when the stream fails partway through the read. An empty file gives an
// empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::move(bytes).str();
}

}  // namespace

// Decides from the URL path alone, and anything unmatched falls back to HTML, a path with no
// suffix included. For example, "/chart/js/plugins/jqplot.cursor.js" gives the JavaScript type.
std::string ContentTypeOf(const std::string& path) {
    const auto ends = [&](std::string_view suffix) { return path.ends_with(suffix); };
    if (ends(".js")) {
        return "application/javascript; charset=UTF-8";
    }
    if (ends(".css")) {
        return "text/css; charset=UTF-8";
    }
    if (ends(".png")) {
        return "image/png";
    }
    if (ends(".json")) {
        return "application/json; charset=UTF-8";
    }
    return "text/html; charset=UTF-8";
}

void AssetStore::Add(Role role, std::string path, const std::filesystem::path& file) {
    // The file is read before the map is touched, so a throw here leaves the store as it was.
    // Adding the same role and path again replaces the earlier asset.
    Asset asset{ContentTypeOf(path), ReadFile(file)};
    assets[{role, std::move(path)}] = std::move(asset);
}

// Vendor assets are served under /software/pricelet and news assets from the site root. The same
// file may appear under both roles, as pricelet.css does.
AssetStore AssetStore::Load(const WebFolders& folders) {
    AssetStore store;
    const auto& js = folders.systemJsDir;
    const auto& own = folders.dataDir / "assets";
    const auto& jqplot = folders.nodeModulesDir / "jqplot";

    store.Add(Role::kVendor, "/software/pricelet/js/jquery.min.js", js / "jquery/jquery.min.js");
    store.Add(Role::kVendor, "/software/pricelet/js/jquery-ui.min.js",
              js / "jquery-ui/jquery-ui.min.js");
    const auto theme = js / "jquery-ui/themes/base";
    store.Add(Role::kVendor, "/software/pricelet/css/jquery-ui/jquery-ui.min.css",
              theme / "jquery-ui.min.css");
    // The theme's images folder is optional. Only regular files ending in .png are taken, and each
    // is served under its own file name.
    if (std::filesystem::is_directory(theme / "images")) {
        for (const auto& entry : std::filesystem::directory_iterator(theme / "images")) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.ends_with(".png")) {
                store.Add(Role::kVendor, "/software/pricelet/css/jquery-ui/images/" + name,
                          entry.path());
            }
        }
    }
    store.Add(Role::kVendor, "/software/pricelet/css/pricelet.css", own / "css/pricelet.css");
    store.Add(Role::kVendor, "/software/pricelet/js/market.js", own / "js/market.js");

    store.Add(Role::kNews, "/css/pricelet.css", own / "css/pricelet.css");
    store.Add(Role::kNews, "/chart/js/jquery.jqplot.min.js", jqplot / "jquery.jqplot.min.js");
    // The agreement page credits the chart library under this name.
    store.Add(Role::kNews, "/chart/js/jquery.jqplot.retina.min.js",
              jqplot / "jquery.jqplot.min.js");
    store.Add(Role::kNews, "/chart/css/jquery.jqplot.min.css", jqplot / "jquery.jqplot.min.css");
    store.Add(Role::kNews, "/chart/js/plugins/jqplot.highlighter.js",
              jqplot / "jqplot.highlighter.js");
    store.Add(Role::kNews, "/chart/js/plugins/jqplot.cursor.js", jqplot / "jqplot.cursor.js");

    // Each of these five names is read from templates/<name>.html under the data folder. If any of
    // them is missing, the whole Load throws.
    for (const char* name : {"market", "software", "press_release", "quicknews", "not_found"}) {
        store.templates[name] =
            ReadFile(folders.dataDir / "templates" / (std::string(name) + ".html"));
    }
    return store;
}

// The match needs both the role and the path, so the same path registered under the other role is
// not found.
const Asset* AssetStore::Find(Role role, const std::string& path) const {
    const auto found = assets.find({role, path});
    return found == assets.end() ? nullptr : &found->second;
}

// Unlike Find, an unknown name here is an error that throws rather than a null result.
const std::string& AssetStore::Template(const std::string& name) const {
    const auto found = templates.find(name);
    if (found == templates.end()) {
        throw std::runtime_error("no template " + name);
    }
    return found->second;
}

}  // namespace pricelet::feed
