/*
 * Keeps at most one request in flight with the notification service. Show sends at once unless an
 * answer is still due, and then holds the request. OnAnswer records the shown id and releases what
 * is held. Send stamps each outgoing request with the id it replaces.
 */
#include "window/notification_sequence.h"

#include <utility>

namespace pricelet {

std::optional<NotificationRequest> NotificationSequence::Show(NotificationRequest request) {
    if (awaitingAnswer) {
        // Holding a new request drops any request already waiting, so only the newest is sent.
        waiting = std::move(request);
        return std::nullopt;
    }
    return Send(std::move(request));
}

std::optional<NotificationRequest> NotificationSequence::OnAnswer(std::optional<std::uint32_t> id) {
    awaitingAnswer = false;
    // A refused request leaves shownId as it was, so the next balloon still replaces the one
    // showing.
    if (id) {
        shownId = *id;
    }
    if (!waiting) {
        return std::nullopt;
    }
    NotificationRequest next = std::move(*waiting);
    waiting.reset();
    return Send(std::move(next));
}

void NotificationSequence::OnClosed(std::uint32_t id) {
    if (id == shownId) {
        // Nothing left to replace: the next notification gets a new id.
        shownId = 0;
    }
}

bool NotificationSequence::IsClick(std::uint32_t id, const std::string& action) const {
    // Id 0 never counts as a click, since 0 also means no balloon is showing.
    return id != 0 && id == shownId && action == "default";
}

std::optional<NotificationRequest> NotificationSequence::Send(NotificationRequest request) {
    request.replacesId = shownId;
    awaitingAnswer = true;
    return request;
}

std::string NotificationBody(const std::string& text, bool serviceReadsMarkup) {
    if (!serviceReadsMarkup) {
        return text;
    }
    std::string body;
    body.reserve(text.size());
    // For example, with markup on, "a<b & c" becomes "a&lt;b &amp; c".
    for (const char c : text) {
        switch (c) {
            case '&':
                body += "&amp;";
                break;
            case '<':
                body += "&lt;";
                break;
            case '>':
                body += "&gt;";
                break;
            default:
                body += c;
                break;
        }
    }
    return body;
}

}  // namespace pricelet
