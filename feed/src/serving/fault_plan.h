#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet::feed {

// Ways a service can let its client down, for tests of the client. The feed
// serves none of them unless a plan is given.
enum class FaultKind {
    kNotFound,       // 404
    kServerError,    // 500 with a body
    kInvalidJson,    // 200 with a body that is not a complete document
    kSlow,           // the right answer, late
    kCut,            // the right headers, then the connection drops mid-body
    kMissingMinute,  // both minute documents of one minute answer 404
    kMissingNewest,  // the newest N minutes answer 404, whatever the time
    kMoved,          // 302 to another address
    kShiftJis,       // the right answer in Shift_JIS, labelled so in its header
    kStaleQuote,     // a ticker's price with the time of a quote `age` old
};

struct FaultRule {
    FaultKind kind = FaultKind::kNotFound;
    std::string path;         // exact path, or a prefix when it ends in "*"
    std::string body;         // kServerError
    int milliseconds = 0;     // kSlow
    std::int64_t minute = 0;  // kMissingMinute
    int count = 0;            // kMissingNewest
    std::string location;     // kMoved
    std::int64_t age = 0;     // kStaleQuote, in seconds
};

// A plan is written one rule a line, "#" starting a comment:
//   404 PATH
//   500 PATH [BODY TEXT]
//   invalid-json PATH
//   slow PATH MILLISECONDS
//   cut PATH
//   missing-minute MINUTE_TIME
//   missing-newest COUNT
//   moved PATH LOCATION
//   shift-jis PATH
//   stale-quote PATH SECONDS
// The first rule that matches a request decides.
class FaultPlan {
  public:
    // Nothing, with `error` naming the line, when a line does not parse.
    static std::optional<FaultPlan> Parse(std::string_view text, std::string& error);

    // The rule for a request of `path` while `lastMinute` is the newest minute.
    std::optional<FaultRule> Match(std::string_view path, std::int64_t lastMinute) const;

    std::string Text() const;
    bool Empty() const { return rules.empty(); }

    static constexpr int kLongestDelayMs = 60000;
    static constexpr std::int64_t kOldestQuoteSeconds = 10LL * 365 * 86400;

  private:
    std::vector<FaultRule> rules;
};

// The plan in force, replaced while requests are being served.
class FaultSwitch {
  public:
    void Set(FaultPlan plan);
    FaultPlan Get() const;
    std::optional<FaultRule> Match(std::string_view path, std::int64_t lastMinute) const;

  private:
    mutable std::shared_mutex mutex;
    FaultPlan plan;
};

}  // namespace pricelet::feed
