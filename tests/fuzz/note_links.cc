// One note through the link scanners: the line walk, Markdown, wiki link and attribute tokens, and the
// vault link scan resolving them against a few files beside it, by path and by the pages'
// addresses; every link target also as a page address.
#include "fuzz_input.h"
#include "links/link_tokens.h"
#include "links/page_addresses.h"
#include "links/scan_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const std::string_view text = fuzz::as_text(data, size);
  LineWalk walk(text);
  for (NoteLine line; walk.next(line);) {
    if (line.offset + line.length_with_ending > text.size()) std::abort();
    for (const auto& span : find_markdown_link_targets(line.text)) {
      if (span.start > span.end || span.end > line.text.size()) std::abort();
      const std::string key = page_address_key(line.text.substr(span.start, span.end - span.start));
      if (key != "/" && (key.empty() || key.ends_with('/') || key.find("//") != std::string::npos)) std::abort();
    }
    for (const auto& span : find_wikilinks(line.text))
      if (span.start > span.end || span.end > line.text.size()) std::abort();
    for (const auto& span : find_attribute_values(line.text))
      if (span.start >= span.end || span.end > line.text.size()) std::abort();
  }
  static const auto vault = [] {
    const auto dir = fuzz::scratch_dir() / "vault";
    fuzz::write_file(dir / "notes/other.md", "# other\n");
    fuzz::write_file(dir / "image.png", "");
    return dir;
  }();
  fuzz::write_file(vault / "notes/note.md", text);
  const std::vector<std::string> files = {"image.png", "notes/note.md", "notes/other.md", "notes/missing.md"};
  (void)scan_vault_links(vault, files);
  static const PageAddresses pages = {{"/other", "notes/other.md"}, {"/", "notes/note.md"}, {"/gone", "gone.md"}};
  (void)scan_vault_links(vault, files, &pages);
  return 0;
}
