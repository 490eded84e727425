#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pricelet::feed {

// A template names a value as {{name}} (HTML-escaped) or {{{name}}} (inserted
// as it is, for markup the feed built itself). A name the caller did not give
// is a fault of the template, reported rather than left as an empty hole.
class TemplateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using TemplateValues = std::map<std::string, std::string, std::less<>>;

std::string RenderTemplate(std::string_view text, const TemplateValues& values);

std::string HtmlEscaped(std::string_view text);

}  // namespace pricelet::feed
