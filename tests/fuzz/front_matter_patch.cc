// Setting one front-matter key: the input is the key, a NUL, the value as JSON text, a NUL, and
// the note's text.
#include "fuzz_input.h"
#include "shell/text_helpers.h"
#include "vault/front_matter_reader.h"
#include "vault/frontmatter_patch.h"

namespace {

// A block line read on its own by the YAML reader: when it is a mapping, defines_key has to
// agree with it about the key, quoted or not.
void check_key_lines(std::string_view note, const std::string& key) {
  using namespace wexa;
  auto block = extract_front_matter_block(note);
  if (!block) return;
  for (auto line : split_lines_keeping_ends(*block)) {
    if (!defines_key(line, key)) continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    auto read = parse_yaml(line);
    if (read && read->is_object() && !read->contains(key)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const auto pieces = fuzz::split_pieces(fuzz::as_text(data, size), 3);
  // The key and the value arrive through the JSON reader, so as UTF-8; the command refuses a
  // note that is not UTF-8 before patching it, and the block is read by the YAML reader, which
  // takes text.
  const std::string key = utf8_lossy(pieces[0]);
  const std::string note = utf8_lossy(pieces[2]);
  if (!check_front_matter_key(key)) return 0;
  json value = json::parse(pieces[1], nullptr, false);
  if (value.is_discarded()) value = utf8_lossy(pieces[1]);
  check_key_lines(note, key);
  auto patched = patch_front_matter(note, key, value);
  // A block that reads as a mapping is never refused as not being one, and stays one.
  auto block = extract_front_matter_block(note);
  auto before = block ? parse_yaml(*block) : std::nullopt;
  if (!patched) {
    if (before && before->is_object() && patched.error() != "unterminated frontmatter block") std::abort();
    return 0;
  }
  if (before && before->is_object()) {
    auto after_block = extract_front_matter_block(*patched);
    auto after = after_block ? parse_yaml(*after_block) : std::nullopt;
    if (after && !after->is_object()) std::abort();
  }
  // Setting the same value again changes nothing more.
  auto again = patch_front_matter(*patched, key, value);
  if (!again || *again != *patched) std::abort();
  return 0;
}
