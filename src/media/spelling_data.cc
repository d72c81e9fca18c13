#include "media/spelling_data.h"

// The files are assembled into read-only data as they are, so the program needs nothing from
// disk to check spelling. WEXA_RESOURCES_DIR and WEXA_HUNSPELL_DIR come from
// src/media/media.cmake, which also makes this file rebuild when one of the files changes.
#define WEXA_INCBIN(name, path)                                   \
  asm(".section .rodata\n"                                        \
      ".balign 16\n"                                              \
      ".globl " #name "\n" #name ":\n"                            \
      ".incbin \"" path "\"\n"                                    \
      ".globl " #name "_end\n" #name "_end:\n"                    \
      ".byte 0\n"                                                 \
      ".previous\n");                                             \
  extern "C" const char name[];                                   \
  extern "C" const char name##_end[];

WEXA_INCBIN(wexa_spelling_affix, WEXA_HUNSPELL_DIR "/en_US.aff")
WEXA_INCBIN(wexa_spelling_words, WEXA_HUNSPELL_DIR "/en_US.dic")
WEXA_INCBIN(wexa_spelling_supplement, WEXA_RESOURCES_DIR "/dictionary/supplement.txt")

namespace wexa {
namespace {

std::string_view between(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

const SpellingData& builtin_spelling_data() {
  static const SpellingData data{
      between(wexa_spelling_affix, wexa_spelling_affix_end),
      between(wexa_spelling_words, wexa_spelling_words_end),
      between(wexa_spelling_supplement, wexa_spelling_supplement_end),
  };
  return data;
}

}  // namespace wexa
