// Switches the process locale for one scope, as a German or French desktop
// session would, and puts the previous one back.
#pragma once

#include <clocale>
#include <string>

namespace pricelet::testing {

class ScopedLocale {
  public:
    // Tries each name in turn; Active() tells whether one of them was available.
    explicit ScopedLocale(std::initializer_list<const char*> names) {
        previous = std::setlocale(LC_ALL, nullptr);
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                active = name;
                break;
            }
        }
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Active() const { return !active.empty(); }
    const std::string& Name() const { return active; }

  private:
    std::string previous;
    std::string active;
};

}  // namespace pricelet::testing
