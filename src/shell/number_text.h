#pragma once
// The one text form of JSON numbers that the core writes outside JSON itself: front-matter
// patches, tag renames and the window-state file.
#include <string>

#include "shell/result.h"

namespace wexa {

/// The number text: an integer as its digits ("-" when negative); a float in the shortest form
/// that reads back to the same double, fixed with at least one digit after the point when its
/// leading digit's power of ten is -5 to 15 (2.5, 3.0, 0.00001), else with an exponent that
/// has a sign and no leading zeros (1e+21, 1.5e-7). Non-finite floats write "null".
std::string number_text(const json& number);

}  // namespace wexa
