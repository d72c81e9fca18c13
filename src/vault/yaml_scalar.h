#pragma once
// Writing JSON values as one-line YAML for front-matter patches and tag renames.
#include <string>

#include "shell/number_text.h"
#include "shell/result.h"

namespace wexa {

/// The value as YAML on one line: null, true/false, the number text, a string plain when it
/// is safe to read back as the same string (else a JSON string literal), an array as
/// "[a, b]" with each element written this way, an object as compact JSON. Never emits a line
/// break.
std::string format_yaml_scalar(const json& value);

}  // namespace wexa
