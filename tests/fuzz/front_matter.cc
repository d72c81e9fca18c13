// A note's head through the front-matter reader: the block, the YAML reader with its
// core-schema typing, and the file reading that decides how far to read.
#include "fuzz_input.h"
#include "vault/front_matter_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const std::string_view text = fuzz::as_text(data, size);
  if (auto block = extract_front_matter_block(text)) {
    // The note index reads into an ordered_json; it must answer as the json reader does.
    const auto value = parse_yaml(*block);
    const auto ordered = parse_yaml_ordered(*block);
    if (value.has_value() != ordered.has_value() || (value && value->dump() != ordered->dump())) std::abort();
  }
  (void)type_plain_scalar(text.substr(0, text.find('\n')));
  static const auto note = fuzz::scratch_dir() / "note.md";
  fuzz::write_file(note, text);
  const json value = read_front_matter(note);
  if (!value.is_object()) std::abort();
  (void)value.dump();  // the answer must stay encodable
  return 0;
}
