#pragma once
// Writing JSON values as one-line YAML for front-matter patches and tag renames, and the one
// text form of JSON numbers that both use.
#include <string>

#include "shell/result.h"

namespace wexa {

/// The number text: an integer as its digits ("-" when negative); a float in the shortest form
/// that reads back to the same double, fixed with at least one digit after the point when its
/// leading digit's power of ten is -5 to 15 (2.5, 3.0, 0.00001), else with an exponent that
/// has a sign and no leading zeros (1e+21, 1.5e-7). Non-finite floats write "null".
std::string number_text(const json& number);

/// The value as YAML on one line: null, true/false, the number text, a string plain when it
/// is safe to read back as the same string (else a JSON string literal), an array as
/// "[a, b]" with each element written this way, an object as compact JSON. Never emits a line
/// break.
std::string format_yaml_scalar(const json& value);

}  // namespace wexa
