// One note through the link scanners: the line walk, Markdown and wiki link tokens, and the
// vault link scan resolving them against a few files beside it.
#include "fuzz_input.h"
#include "links/link_tokens.h"
#include "links/scan_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const std::string_view text = fuzz::as_text(data, size);
  LineWalk walk(text);
  for (NoteLine line; walk.next(line);) {
    if (line.offset + line.length_with_ending > text.size()) std::abort();
    for (const auto& span : find_markdown_link_targets(line.text))
      if (span.start > span.end || span.end > line.text.size()) std::abort();
    for (const auto& span : find_wikilinks(line.text))
      if (span.start > span.end || span.end > line.text.size()) std::abort();
  }
  static const auto vault = [] {
    const auto dir = fuzz::scratch_dir() / "vault";
    fuzz::write_file(dir / "notes/other.md", "# other\n");
    fuzz::write_file(dir / "image.png", "");
    return dir;
  }();
  fuzz::write_file(vault / "notes/note.md", text);
  (void)scan_vault_links(vault, {"image.png", "notes/note.md", "notes/other.md", "notes/missing.md"});
  return 0;
}
