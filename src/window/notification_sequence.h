// Balloons sent to the desktop's notification service, one replacing the other.
// The service tells a notification's id only in its answer to the request, so a
// balloon that comes while that answer is outstanding waits for it and then
// replaces the notification it names; otherwise two notifications would stand
// side by side and a click on the older one would act on nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pricelet {

struct NotificationRequest {
    std::string title;
    std::string text;
    int iconId = 0;
    int timeoutMs = 0;
    // The notification this one replaces; 0 for a new one.
    std::uint32_t replacesId = 0;
};

class NotificationSequence {
  public:
    // The request to send now, or nothing while an earlier one awaits its answer
    // (the newest waiting balloon is sent once the answer has come).
    std::optional<NotificationRequest> Show(NotificationRequest request);
    // The answer to the request sent last: the id of its notification, or nothing
    // when the service refused it. Returns the waiting request to send next.
    std::optional<NotificationRequest> OnAnswer(std::optional<std::uint32_t> id);
    // The service closed notification `id`.
    void OnClosed(std::uint32_t id);
    // Whether the service's report of `action` on notification `id` is a click on
    // the balloon now showing.
    bool IsClick(std::uint32_t id, const std::string& action) const;

  private:
    std::optional<NotificationRequest> Send(NotificationRequest request);

    std::uint32_t shownId = 0;
    bool awaitingAnswer = false;
    std::optional<NotificationRequest> waiting;
};

// The body as the service reads it: services that advertise "body-markup" read
// "&", "<" and ">" as markup, so there they are escaped.
std::string NotificationBody(const std::string& text, bool serviceReadsMarkup);

}  // namespace pricelet
