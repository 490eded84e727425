// A room that reaches up to one above it.
#pragma once

#include "serving/feed_server.h"
