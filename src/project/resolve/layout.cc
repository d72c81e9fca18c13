/*
 * Decides whether a page passes its props to a layout that renders the entry's content. The
 * imports are filtered by the page's own text first, and only those that pass are resolved and
 * read from disk. One matching layout is enough; an import that cannot be resolved or read is
 * passed over.
 */
#include "project/resolve/layout.h"

#include "project/resolve/module_path.h"
#include "project/source/text_scan.h"
#include "shell/unicode_chars.h"

namespace wexa {
namespace {

// Ignores letter case, so "Post.ASTRO" counts as well.
bool ends_with_astro(std::string_view source) {
  if (source.size() < 6) return false;
  auto tail = source.substr(source.size() - 6);
  for (std::size_t i = 0; i < 6; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ".astro"[i]) return false;
  }
  return true;
}

std::string without_white_space(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto cp = code_point_at(text, i);
    if (!is_white_space(cp.value)) out.append(text.substr(i, cp.next - i));
    i = cp.next;
  }
  return out;
}

// Whether the tag of `local` spreads the page's props into the component somewhere.
bool spreads_props(std::string_view page_text, std::string_view local) {
  // The needle has no closing boundary, so each hit is checked for a longer name below.
  const std::string needle = "<" + std::string(local);
  for (auto at = find_text(page_text, needle); at != std::string_view::npos;
       at = find_text(page_text, needle, at + 1)) {
    std::size_t after = at + needle.size();
    if (after < page_text.size()) {
      auto cp = code_point_at(page_text, after);
      int c = cp.value;
      // `<LayoutX` and `<Layout.Head` name other components. A negative value is kept away from
      // the character class checks.
      if (c == '$' || c == '.' || c == '_' || (c >= 0 && (is_alphabetic(c) || is_numeric(c)))) continue;
    }
    auto close = page_text.find('>', at);
    // A tag without `>` runs to the end of the text.
    auto tag = page_text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
    // White space is dropped first so that `{ ...Astro.props }` matches too.
    if (without_white_space(tag).find("{...Astro.props}") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool layout_renders_content(const std::vector<ImportBinding>& imports, std::string_view page_text,
                            const std::filesystem::path& page_folder, const ResolutionContext& context) {
  for (const auto& binding : imports) {
    // Named imports are left out even when they come from an `.astro` file.
    if (binding.imported != "default" || !ends_with_astro(binding.source)) continue;
    if (!spreads_props(page_text, binding.local)) continue;
    auto file = resolve_module_path(binding.source, page_folder, context);
    if (!file) continue;
    const std::string* text = context.files.read_limited(*file);
    if (!text) continue;
    if (renders_entry_content(astro_script(file->string(), *text), *text)) return true;
  }
  return false;
}

}  // namespace wexa
