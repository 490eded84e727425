// Rooms below its own and the core's readers: nothing to refuse.
#include <string>

#include "common/text.h"
#include "news/news_documents.h"
#include "prices/price_source.h"
