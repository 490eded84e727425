/*
 * Reads fixture files from the folder named by PRICELET_TEST_FIXTURES_DIR and builds TestDocument
 * rows that hold either inline text or a fixture name.
 */
#include "support/test_document.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace pricelet::testing {

std::string FixtureText(const std::string& relativePath) {
    const std::string path = std::string(PRICELET_TEST_FIXTURES_DIR) + "/" + relativePath;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read the fixture " + path);
    }
    // Reads the whole file byte for byte.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TestDocument FixtureFile(std::string relativePath) {
    TestDocument document;
    document.fixture = std::move(relativePath);
    return document;
}

std::string TestDocument::Text() const {
    // An empty fixture name marks an inline row. A fixture row reads its file again on every call.
    return fixture.empty() ? text : FixtureText(fixture);
}

std::string TestDocument::Label() const {
    constexpr std::size_t kShown = 80;
    // Only the first 80 characters are shown; shorter text is returned whole.
    return fixture.empty() ? text.substr(0, kShown) : "fixture " + fixture;
}

}  // namespace pricelet::testing
