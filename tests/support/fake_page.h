// A page as a map of elements by id, standing in for the web view.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/page.h"

namespace pricelet::testing {

struct FakeElement {
    std::optional<std::string> value;  // inputs and hidden fields have one
    std::string text;                  // innerText as last written
    std::string html;                  // innerHTML as last written
    std::map<std::string, std::string> properties;
};

class FakePage final : public Page {
  public:
    std::string url;
    std::map<std::string, FakeElement> elements;
    std::vector<std::string> navigations;
    int agreementLoads = 0;

    FakeElement& AddInput(std::string_view id, const std::string& value = "") {
        FakeElement& element = elements[std::string(id)];
        element.value = value;
        return element;
    }
    FakeElement& AddCell(std::string_view id) { return elements[std::string(id)]; }
    // The element of that id, made when the page has none.
    FakeElement& Element(std::string_view id) { return elements[std::string(id)]; }
    bool Has(std::string_view id) const { return elements.count(std::string(id)) != 0; }
    // The element's value, text or markup; throws for a missing element so that a
    // test reading the wrong id fails loudly.
    const std::string& Value(std::string_view id) const {
        return *elements.at(std::string(id)).value;
    }
    const std::string& Text(std::string_view id) const { return elements.at(std::string(id)).text; }
    const std::string& Html(std::string_view id) const { return elements.at(std::string(id)).html; }

    std::string CurrentUrl() const override { return url; }

    bool GetInputValue(const std::string& id, std::string& text) const override {
        const auto found = elements.find(id);
        if (found == elements.end() || !found->second.value) {
            return false;
        }
        text = *found->second.value;
        return true;
    }
    void SetInputValue(const std::string& id, const std::string& text) override {
        if (const auto found = elements.find(id); found != elements.end()) {
            found->second.value = text;
        }
    }
    void SetElementText(const std::string& id, const std::string& text) override {
        if (const auto found = elements.find(id); found != elements.end()) {
            found->second.text = text;
        }
    }
    void SetElementHtml(const std::string& id, const std::string& html) override {
        if (const auto found = elements.find(id); found != elements.end()) {
            found->second.html = html;
        }
    }
    bool GetNamedProperty(const std::string& id, const std::string& name,
                          std::string& text) const override {
        const auto found = elements.find(id);
        if (found == elements.end()) {
            return false;
        }
        if (name == "value") {
            if (!found->second.value) {
                return false;
            }
            text = *found->second.value;
            return true;
        }
        const auto property = found->second.properties.find(name);
        if (property == found->second.properties.end()) {
            return false;
        }
        text = property->second;
        return true;
    }
    void Navigate(const std::string& address) override { navigations.push_back(address); }
    void LoadAgreementPage() override { ++agreementLoads; }
};

}  // namespace pricelet::testing
