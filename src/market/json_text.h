// JSON documents from the network, read with picojson.
#pragma once

#include <string_view>

namespace picojson {
class value;
}

namespace pricelet {

// Parses `text` into `document`. False for a text that is not JSON and for one
// holding a number beyond the range of double, which picojson refuses by
// throwing; anything after the first value is ignored.
bool ParseJsonText(std::string_view text, picojson::value& document);

}  // namespace pricelet
