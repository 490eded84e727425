/*
 * Builds the dialog from its ports and provides the small window operations the price watch calls
 * back through.
 */
#include "window/main_dialog.h"

#include "common/text.h"

namespace pricelet {

// The endpoints member is declared before watch, so it is copied before the move hands them to
// watch. The dialog itself is passed as the watch's host.
MainDialog::MainDialog(const MainDialogPorts& ports, Endpoints endpoints)
    : page(ports.page),
      window(ports.window),
      http(ports.http),
      desktop(ports.desktop),
      endpoints(endpoints),
      watch({ports.page, ports.tray, ports.clock, ports.http, ports.browser, *this},
            std::move(endpoints)) {}

MainDialog::~MainDialog() = default;

bool MainDialog::IsMainPageShowing() const {
    // Only the current URL is lower-cased before the prefix test.
    return ToLowerAscii(page.CurrentUrl()).starts_with(endpoints.MainPagePrefix());
}

void MainDialog::ShowWindow() {
    window.Show();
    window.BringToFront();
}

void MainDialog::ShowMessage(const std::string& text) {
    window.ShowMessage(text);
}

}  // namespace pricelet
