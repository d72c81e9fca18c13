#include "hosts/gtk_driver.h"

namespace wexa {

// The program users get takes no orders from standard input.
void attach_test_driver(MainWindow&) {}

}  // namespace wexa
