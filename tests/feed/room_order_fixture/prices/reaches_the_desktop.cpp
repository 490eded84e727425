// A feed source that uses the desktop program's rooms and Qt.
#include <QString>

#include "market/json_text.h"
#include "text/json_writer.h"
#include "window/main_dialog.h"
