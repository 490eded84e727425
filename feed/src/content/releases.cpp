/*
 * Holds the fixed list of published versions, oldest first, built once on its first use. It also
 * turns a four-part version into the label that keys release notes and appears in the software
 * page's links.
 */
#include "content/releases.h"

#include <sstream>

namespace pricelet::feed {

const std::vector<Release>& Releases() {
    static const std::vector<Release> releases{
        {"1.0.0.1",
         "2013/07/01",
         {"最初の公開版。Mt.GoxのBTC/USD価格をタスクトレイに表示します。"}},
        {"1.2.0.1",
         "2013/10/15",
         {"BTC Chinaの人民元建て価格に対応しました。", "価格変動をバルーンでお知らせします。"}},
        {"1.5.0.1",
         "2014/01/20",
         {"CoinDeskのビットコイン価格指数に対応し、既定のマーケットにしました。",
          "ビットコイン速報の新着をお知らせします。", "BTCから各通貨への換算表を追加しました。"}},
        {"1.6.0.1",
         "2014/02/10",
         {"Windowsの起動時に自動で起動できるようになりました。",
          "マーケットページの表示を速くしました。", "細かな不具合を修正しました。"}},
    };
    return releases;
}

std::string ReleaseLabel(const std::string& version) {
    std::vector<std::string> parts;
    std::istringstream in(version);
    for (std::string part; std::getline(in, part, '.');) {
        parts.push_back(part);
    }
    if (parts.size() < 4) {
        return {};
    }
    return parts[0] + "." + parts[1] + parts[2] + " build " + parts[3];
}

}  // namespace pricelet::feed
