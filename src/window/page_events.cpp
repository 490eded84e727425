// What clicks, key presses and pointer moves on the shown page do, which links
// leave for the user's browser, and which market page comes after the agreement.
#include "market/page_ids.h"
#include "settings/setting_store.h"
#include "window/agreement_address.h"
#include "window/link_rule.h"
#include "window/main_dialog.h"

namespace pricelet {

namespace {

constexpr const char* kDefaultMarketPage = "cdbpi_btcusd_1501.php";

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The free inputs, where Enter fetches a fresh price.
bool IsFreeInput(const std::string& id) {
    return id == page_ids::kCurrencyToBtcFreeAmount || id == page_ids::kBtcToCurrencyFreeAmount;
}

// The ten preset inputs, whose keys recompute both tables from the known price.
bool IsPresetInput(const std::string& id) {
    return StartsWith(id, page_ids::kCurrencyToBtcAmount) ||
           StartsWith(id, page_ids::kBtcToCurrencyAmount);
}

}  // namespace

bool MainDialog::HandlePageEvent(PageEvent event, const PageElement& source,
                                 const PageElement* parent, bool enterDown) {
    const std::string& id = source.id;
    if (event == PageEvent::kMouseMove) {
        if (!IsAgreementAddress(CurrentUrl())) {
            return false;
        }
        if (id == "picojson") {
            ShowLicenceTip();
        } else {
            licenceTip.SetText("");
        }
        return false;
    }
    if (event == PageEvent::kKeyDown) {
        if (IsFreeInput(id) && enterDown) {
            watch.Update();
            return true;
        }
        if (IsPresetInput(id)) {
            // The inputs are read as they were before this key's character lands.
            watch.RefreshPageValues();
            return true;
        }
        return false;
    }
    if (event != PageEvent::kClick) {
        return false;
    }
    if (StartsWith(id, page_ids::kTabHandlePrefix)) {
        FitWindowToPage(false);
        return true;
    }
    if (HandleLinkClick(&source)) {
        return true;
    }
    // One level up only: an image or a span inside a link counts as the link.
    if (parent != nullptr && HandleLinkClick(parent)) {
        return true;
    }
    // A market page's own script can click elements of these ids too; only the
    // agreement page asks the user.
    const bool onAgreementPage = IsAgreementAddress(CurrentUrl());
    if (id == "agree" && onAgreementPage) {
        FetchMarketList();
        page.Navigate(MainPageUrl());
        return true;
    }
    if (id == "not_agree" && onAgreementPage) {
        window.EndProgram();
        return true;
    }
    if (id == page_ids::kUpdateTime) {
        watch.Update();
        return true;
    }
    static constexpr std::string_view kCurrencyRow = page_ids::kCurrencyToBtcResult;
    static constexpr std::string_view kBtcRow = page_ids::kBtcToCurrencyResult;
    if (StartsWith(id, kCurrencyRow)) {
        std::string amount;
        page.GetInputValue(page_ids::RowId(page_ids::kCurrencyToBtcAmount,
                                           TrailingNumber(id, kCurrencyRow.size())),
                           amount);
        page.SetInputValue(std::string(page_ids::kCurrencyToBtcFreeAmount), amount);
        watch.Update();
        return false;
    }
    if (StartsWith(id, kBtcRow)) {
        std::string amount;
        page.GetInputValue(
            page_ids::RowId(page_ids::kBtcToCurrencyAmount, TrailingNumber(id, kBtcRow.size())),
            amount);
        page.SetInputValue(std::string(page_ids::kBtcToCurrencyFreeAmount), amount);
        watch.Update();
        return false;
    }
    return false;
}

bool MainDialog::HandleLinkClick(const PageElement* element) {
    switch (DecideLink(element, CurrentUrl(), endpoints)) {
        case LinkDecision::kNotALink:
        case LinkDecision::kLeaveToPage:
            return false;
        case LinkDecision::kOpen:
            watch.OpenPage(*element->href);
            return true;
        case LinkDecision::kIgnore:
            return true;
    }
    return false;
}

std::string MainDialog::MainPageUrl() const {
    std::string market;
    SettingStore::Instance().ReadString("Setting", "LastMarket", market);
    const auto found = marketPages.find(market);
    return endpoints.MainPagePrefix() +
           (found != marketPages.end() ? found->second : std::string(kDefaultMarketPage));
}

void MainDialog::OnBeforeNavigate(const std::string&, bool isMainFrame) {
    // The page being left is still readable here, so its inputs are saved. A
    // frame's navigation leaves no page: saving on it would let a page rewrite
    // the file (with a flush to disk) as often as its frames reload.
    if (isMainFrame && IsMainPageShowing()) {
        SaveSettings();
    }
}

}  // namespace pricelet
