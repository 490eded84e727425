// Documents the tests feed to the readers: written in a table row, or kept as a
// file under tests/fixtures/<kind>/ when the fuzz target of that kind seeds from
// it too (scripts/fuzz reads those folders), so that each is written once.
#pragma once

#include <string>
#include <utility>

namespace pricelet::testing {

// The bytes of tests/fixtures/<relativePath>, e.g. "ticker_mtgox/success.json".
// Throws std::runtime_error naming the file when it cannot be read, which fails
// the test that asked.
std::string FixtureText(const std::string& relativePath);

// A table row's document. Text in the row converts implicitly; a fixture file is
// named with FixtureFile() and read only when its test runs.
class TestDocument {
  public:
    TestDocument(const char* text) : text(text) {}
    TestDocument(std::string text) : text(std::move(text)) {}
    friend TestDocument FixtureFile(std::string relativePath);

    std::string Text() const;
    // The fixture's name, or the start of the text, to say which row failed.
    std::string Label() const;

  private:
    TestDocument() = default;
    std::string text;
    std::string fixture;
};

TestDocument FixtureFile(std::string relativePath);

}  // namespace pricelet::testing
