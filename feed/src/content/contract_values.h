// What the program and the feed's pages must agree on, as the templates name
// it: the id of each market page element the program reads or writes is
// {{id.<name>}}, <name> being the constant's name in market/page_ids.h in
// lower case with underscores (kApiUrl: id.api_url); the pages the program
// opens too, which the pages link to, are {{path.<name>}} of
// market/server_paths.h (kNewsListPage: path.news_list_page). A template that
// wrote such an id or path itself could drift from the program unnoticed.
#pragma once

#include "text/page_template.h"

namespace pricelet::feed {

TemplateValues ContractValues();

}  // namespace pricelet::feed
