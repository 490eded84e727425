/*
 * Parses a small text plan of injected faults, answers which fault applies to a request path, and
 * prints the plan back. Parse turns each line into a FaultRule, and a plan is kept only when every
 * line is understood. Match scans the rules in plan order and returns the first that applies, by
 * path pattern or by the minute named in a rate or news document path. FaultSwitch holds the
 * current plan behind a reader/writer lock, so matching threads run side by side while Set
 * replaces the whole plan at once.
 */
#include "serving/fault_plan.h"

#include <charconv>
#include <mutex>
#include <sstream>

#include "content/feed_content.h"

namespace pricelet::feed {
namespace {

// Splitting on any run of whitespace means extra spaces or tabs between words never change a rule.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    // The whole word must be the number: "12ms" or "+5" fails rather than reading a prefix.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool PathMatches(const std::string& pattern, std::string_view path) {
    if (pattern.ends_with("*")) {
        return path.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
    }
    return path == pattern;
}

std::optional<std::int64_t> MinuteOfDocument(std::string_view path) {
    if (auto minute = MinuteTimeIn(path, FeedContent::kRatePrefix)) {
        return minute;
    }
    return MinuteTimeIn(path, FeedContent::kNewsPrefix);
}

}  // namespace

std::optional<FaultPlan> FaultPlan::Parse(std::string_view text, std::string& error) {
    FaultPlan plan;
    std::istringstream in{std::string(text)};
    int number = 0;
    // Blank lines and comment-only lines still count, so the line number in an error is the one
    // the author sees.
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        const std::vector<std::string> words = Words(line);
        if (words.empty()) {
            continue;
        }
        const std::string& kind = words[0];
        FaultRule rule;
        bool ok = false;
        // The missing-* kinds take a number as their second word, which never starts with "/", so
        // their rules keep an empty path.
        const auto pathFirst = [&]() { return words.size() >= 2 && words[1].starts_with("/"); };
        if (kind == "404" && words.size() == 2 && pathFirst()) {
            rule.kind = FaultKind::kNotFound;
            ok = true;
        } else if (kind == "500" && pathFirst()) {
            rule.kind = FaultKind::kServerError;
            for (std::size_t i = 2; i < words.size(); ++i) {
                // Body words are joined by single spaces, so "500 /x  out   of order" gets the
                // body "out of order".
                rule.body += (i > 2 ? " " : "") + words[i];
            }
            ok = true;
        } else if (kind == "invalid-json" && words.size() == 2 && pathFirst()) {
            rule.kind = FaultKind::kInvalidJson;
            ok = true;
        } else if (kind == "slow" && words.size() == 3 && pathFirst()) {
            rule.kind = FaultKind::kSlow;
            ok = ParseNumber(words[2], rule.milliseconds) && rule.milliseconds >= 0 &&
                 rule.milliseconds <= kLongestDelayMs;
        } else if (kind == "cut" && words.size() == 2 && pathFirst()) {
            rule.kind = FaultKind::kCut;
            ok = true;
        } else if (kind == "moved" && words.size() == 3 && pathFirst()) {
            rule.kind = FaultKind::kMoved;
            rule.location = words[2];
            ok = true;
        } else if (kind == "shift-jis" && words.size() == 2 && pathFirst()) {
            rule.kind = FaultKind::kShiftJis;
            ok = true;
        } else if (kind == "stale-quote" && words.size() == 3 && pathFirst()) {
            rule.kind = FaultKind::kStaleQuote;
            ok =
                ParseNumber(words[2], rule.age) && rule.age >= 0 && rule.age <= kOldestQuoteSeconds;
        } else if (kind == "missing-minute" && words.size() == 2) {
            rule.kind = FaultKind::kMissingMinute;
            // Only multiples of 60 are taken: 120 passes, 90 is refused.
            ok = ParseNumber(words[1], rule.minute) && rule.minute % 60 == 0;
        } else if (kind == "missing-newest" && words.size() == 2) {
            rule.kind = FaultKind::kMissingNewest;
            ok = ParseNumber(words[1], rule.count) && rule.count >= 0 && rule.count <= 100000;
        }
        // The first line not understood rejects the whole plan, and nothing from it is kept.
        if (!ok) {
            error = "fault plan line " + std::to_string(number) + " not understood: " + line;
            return std::nullopt;
        }
        if (pathFirst()) {
            rule.path = words[1];
        }
        plan.rules.push_back(std::move(rule));
    }
    return plan;
}

std::optional<FaultRule> FaultPlan::Match(std::string_view path, std::int64_t lastMinute) const {
    for (const FaultRule& rule : rules) {
        switch (rule.kind) {
            case FaultKind::kMissingMinute:
                if (MinuteOfDocument(path) == rule.minute) {
                    return rule;
                }
                break;
            case FaultKind::kMissingNewest:
                if (const auto minute = MinuteOfDocument(path);
                    minute && *minute > lastMinute - rule.count * 60) {
                    return rule;
                }
                break;
            // Every path-based kind matches here, and its fault kind is applied by the caller.
            default:
                if (PathMatches(rule.path, path)) {
                    return rule;
                }
        }
    }
    return std::nullopt;
}

// Writes one line per rule in the form Parse reads, without the comments and spacing of the input.
std::string FaultPlan::Text() const {
    std::string text;
    for (const FaultRule& rule : rules) {
        switch (rule.kind) {
            case FaultKind::kNotFound:
                text += "404 " + rule.path;
                break;
            case FaultKind::kServerError:
                text += "500 " + rule.path + (rule.body.empty() ? "" : " " + rule.body);
                break;
            case FaultKind::kInvalidJson:
                text += "invalid-json " + rule.path;
                break;
            case FaultKind::kSlow:
                text += "slow " + rule.path + " " + std::to_string(rule.milliseconds);
                break;
            case FaultKind::kCut:
                text += "cut " + rule.path;
                break;
            case FaultKind::kMissingMinute:
                text += "missing-minute " + std::to_string(rule.minute);
                break;
            case FaultKind::kMissingNewest:
                text += "missing-newest " + std::to_string(rule.count);
                break;
            case FaultKind::kMoved:
                text += "moved " + rule.path + " " + rule.location;
                break;
            case FaultKind::kShiftJis:
                text += "shift-jis " + rule.path;
                break;
            case FaultKind::kStaleQuote:
                text += "stale-quote " + rule.path + " " + std::to_string(rule.age);
                break;
        }
        text += "\n";
    }
    return text;
}

void FaultSwitch::Set(FaultPlan plan) {
    std::unique_lock lock(mutex);
    this->plan = std::move(plan);
}

FaultPlan FaultSwitch::Get() const {
    // A shared lock lets concurrent Get and Match calls proceed together, and each returns a copy
    // that a later Set leaves unchanged.
    std::shared_lock lock(mutex);
    return plan;
}

std::optional<FaultRule> FaultSwitch::Match(std::string_view path, std::int64_t lastMinute) const {
    std::shared_lock lock(mutex);
    return plan.Match(path, lastMinute);
}

}  // namespace pricelet::feed
