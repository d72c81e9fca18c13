#pragma once
// The spelling data compiled into the program: Debian's en_US Hunspell dictionary and the
// supplementary word list (resources/dictionary/).
#include <string_view>

namespace wexa {

struct SpellingData {
  std::string_view affix;       // en_US.aff
  std::string_view words;       // en_US.dic
  std::string_view supplement;  // supplement.txt, in the word-list form
};

const SpellingData& builtin_spelling_data();

}  // namespace wexa
