// Sets or clears an environment variable for one scope and puts back what was
// there before.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace pricelet::testing {

class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name(std::move(name)) {
        if (const char* old = std::getenv(this->name.c_str())) {
            previous = old;
        }
        Apply(value);
    }
    ~ScopedEnv() { Apply(previous); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
        if (name == "TZ") {
            tzset();
        }
    }

    std::string name;
    std::optional<std::string> previous;
};

}  // namespace pricelet::testing
