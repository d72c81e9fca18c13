#pragma once
// The test build's remote control of the desktop host: JSON lines on standard input run script in
// the page or read the window's state, answers go to standard output. Release builds have none.
#include "hosts/gtk_window.h"

namespace wexa {

void attach_test_driver(MainWindow& window);

}  // namespace wexa
