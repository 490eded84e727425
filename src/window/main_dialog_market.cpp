// The market list, and what the program takes from each page that completes.
#include <algorithm>
#include <climits>

#include "common/c_number.h"
#include "common/text.h"
#include "desktop/version_info.h"
#include "market/fetch_budget.h"
#include "market/market_list.h"
#include "market/page_ids.h"
#include "market/server_paths.h"
#include "window/main_dialog.h"

namespace pricelet {

namespace {
// A page's number beyond the int range must not wrap into a negative count.
constexpr long kMaxPriceDecimals = INT_MAX;
}  // namespace

bool MainDialog::FetchMarketList() {
    marketPages.clear();
    // One download, so the handler's whole budget is its time limit.
    const std::string text =
        http.Fetch(endpoints.MainPagePrefix() + std::string(server_paths::kMarketListFile),
                   std::min<long>(kHandlerFetchBudgetMs, kHttpTransferTimeoutMs))
            .body;
    if (text.empty()) {
        return false;
    }
    return ParseMarketList(text, marketPages);
}

bool MainDialog::CheckVersion() {
    std::string pageVersion;
    if (!page.GetNamedProperty(std::string(page_ids::kNewestVersion), "value", pageVersion)) {
        return false;
    }
    const VersionInfo version = VersionInfo::OfThisProgram();
    const std::string own = version.VersionNumberText();
    if (!(ParseLeadingDouble(pageVersion) > ParseLeadingDouble(own))) {
        return false;
    }
    const std::string question = "このバージョン(ver." + own +
                                 ")のPriceletは、最新版ではないため正しく動作しない可能性が"
                                 "あります。ソフトウェアのページを開きますか？";
    if (window.AskYesNo(question)) {
        watch.OpenPage(endpoints.MainPagePrefix());
    }
    return true;
}

void MainDialog::ReadMarketInfo() {
    MarketDescription currentMarket = watch.Market();
    std::string text;
    if (page.GetNamedProperty(std::string(page_ids::kApiUrl), "value", text)) {
        currentMarket.apiUrl = text;
    }
    if (page.GetNamedProperty(std::string(page_ids::kCurrencyUnit), "value", text)) {
        currentMarket.format.currencyUnit = text;
    }
    if (page.GetNamedProperty(std::string(page_ids::kPriceDecimals), "value", text)) {
        const long decimals = ParseLeadingInteger(text);
        currentMarket.format.priceDecimals =
            decimals >= 1 ? static_cast<int>(std::min(decimals, kMaxPriceDecimals)) : 0;
    }
    if (page.GetNamedProperty(std::string(page_ids::kMarketKey), "value", text)) {
        currentMarket.iniSection = text;
    }
    if (page.GetNamedProperty(std::string(page_ids::kCurrency), "value", text)) {
        currentMarket.currency = text;
    }
    if (page.GetNamedProperty(std::string(page_ids::kHomeCurrency), "value", text)) {
        currentMarket.homeCurrency = text;
    }
    watch.SetMarket(std::move(currentMarket));
}

void MainDialog::OnDocumentComplete(const std::string& url) {
    // The version question waits for the user, who at login may be away for
    // long: the watch's downloads have a budget that starts once it has been
    // answered.
    CheckVersion();
    ReadMarketInfo();
    if (ToLowerAscii(url).starts_with(endpoints.MainPagePrefix())) {
        const bool first = firstMainPageLoad;
        if (first) {
            window.StopTimer();
            window.StartTimer();
            firstMainPageLoad = false;
        }
        // The kept price is the one the update compares with.
        LoadSettings();
        watch.OnMarketPage(first);
        NoteStartPhase("first update");
    }
    if (window.IsVisible()) {
        FitWindowToPage(false);
    }
}

}  // namespace pricelet
