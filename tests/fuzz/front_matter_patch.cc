// Setting one front-matter key: the input is the key, a NUL, the value as JSON text, a NUL, and
// the note's text.
#include "fuzz_input.h"
#include "shell/text_helpers.h"
#include "vault/frontmatter_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const auto pieces = fuzz::split_pieces(fuzz::as_text(data, size), 3);
  // The key and the value arrive through the JSON reader, so as UTF-8; the note is any bytes.
  const std::string key = utf8_lossy(pieces[0]);
  if (!check_front_matter_key(key)) return 0;
  json value = json::parse(pieces[1], nullptr, false);
  if (value.is_discarded()) value = utf8_lossy(pieces[1]);
  auto patched = patch_front_matter(pieces[2], key, value);
  if (!patched) return 0;
  // Setting the same value again changes nothing more.
  auto again = patch_front_matter(*patched, key, value);
  if (!again || *again != *patched) std::abort();
  return 0;
}
