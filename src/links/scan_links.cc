#include "links/scan_links.h"

#include "links/link_tokens.h"
#include "links/note_index.h"
#include "links/note_text.h"
#include "links/page_addresses.h"
#include "vault/vault_files.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa {
namespace {

constexpr std::size_t kScanLimit = 1048576;

std::string_view folder_of(std::string_view rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
}

// The note a link by site address names, through the learned addresses of the site's pages.
std::optional<std::string> page_at(const NoteIndex& index, const PageAddresses& pages, std::string_view address) {
  const auto it = pages.find(page_address_key(address));
  if (it == pages.end()) return std::nullopt;
  return resolve_note_path(index, it->second);
}

// The record of one link target (a Markdown destination, or a site address in an attribute),
// or nothing for a target that is no link of the vault or a broken image.
void scan_target(const NoteIndex& index, const PageAddresses* pages, std::string_view folder, std::string_view t,
                 std::uint32_t number, const std::string& source, std::vector<LinkRecord>& out) {
  if (is_non_note_target(t)) return;
  std::string d = percent_decode(t.substr(0, t.find('#')));
  while (d.ends_with('/')) d.pop_back();
  const bool site = trim_white_space(t.substr(0, t.find('#'))).starts_with('/');
  std::optional<std::string> target;
  // A site whose pages' addresses are known is linked by address: the address names the page.
  if (site && pages) target = page_at(index, *pages, t);
  if (!target && !d.empty()) {
    std::vector<std::optional<std::string>> candidates;
    if (d.starts_with("./") || d.starts_with("../")) {
      candidates.push_back(join_vault_path(folder, d));
    } else if (d.starts_with('/')) {
      candidates.push_back(join_vault_path("", d));
    } else {
      auto from_root = join_vault_path("", "/" + d);
      auto beside = join_vault_path(folder, d);
      candidates.push_back(from_root);
      if (beside != from_root) candidates.push_back(beside);
    }
    for (const auto& c : candidates) {
      if (!c) continue;
      if ((target = resolve_note_path(index, *c))) break;
    }
  }
  if (!target) {
    // A broken image is not reported, nor a site address, which names a page and not a file,
    // unless the site's pages are known: then it is a link to a page that is not there.
    if (is_image_name(t) || (site && !pages)) return;
  }
  out.push_back({source, target.value_or(""), "markdown", number, std::string(t), target.has_value()});
}

void scan_markdown(const NoteIndex& index, const PageAddresses* pages, std::string_view folder, std::string_view line,
                   std::uint32_t number, const std::string& source, std::vector<LinkRecord>& out) {
  // A site address in a component's or an element's attribute (`<LinkCard href="/guides/">`)
  // links a page as a Markdown link does; other attribute values are files, not links.
  for (const auto& span : find_attribute_values(line)) {
    const std::string_view v = trim_white_space(line.substr(span.start, span.end - span.start));
    if (v.starts_with('/')) scan_target(index, pages, folder, v, number, source, out);
  }
  for (const auto& span : find_markdown_link_targets(line))
    scan_target(index, pages, folder, trim_white_space(line.substr(span.start, span.end - span.start)), number, source,
                out);
}

void scan_wiki(const NoteIndex& index, std::string_view line, std::uint32_t number, const std::string& source,
               std::vector<LinkRecord>& out) {
  for (const auto& span : find_wikilinks(line)) {
    const std::string_view t = trim_white_space(line.substr(span.start, span.end - span.start));
    const std::string_view name = trim_white_space(t.substr(t.rfind('/') + 1));
    if (name.empty()) continue;
    std::optional<std::string> target;
    if (t.find('/') != std::string_view::npos) {
      std::string_view path = t;
      while (path.starts_with('/')) path.remove_prefix(1);
      target = resolve_note_path(index, path);
    }
    if (!target) target = resolve_by_name(index, name);
    if (!target && is_image_name(name)) continue;
    out.push_back({source, target.value_or(""), span.embed ? "embed" : "wikilink", number, std::string(t),
                   target.has_value()});
  }
}

}  // namespace

ordered_json link_record_json(const LinkRecord& r) {
  ordered_json out;
  out["sourceRel"] = r.source_rel;
  out["targetRel"] = r.target_rel;
  out["kind"] = r.kind;
  out["line"] = r.line;
  out["raw"] = r.raw;
  out["resolved"] = r.resolved;
  return out;
}

std::vector<LinkRecord> scan_vault_links(const std::filesystem::path& vault, const std::vector<std::string>& files,
                                         const PageAddresses* pages) {
  const NoteIndex index = build_note_index(files);
  std::vector<LinkRecord> out;
  for (const auto& rel : files) {
    if (!is_markdown_path(rel)) continue;
    auto text = read_note_head(vault, vault / rel, kScanLimit);
    if (!text) continue;
    const std::string_view folder = folder_of(rel);
    LineWalk walk(*text);
    for (NoteLine line; walk.next(line);) {
      if (!line.scanned) continue;
      scan_markdown(index, pages, folder, line.text, line.number, rel, out);
      scan_wiki(index, line.text, line.number, rel, out);
    }
  }
  return out;
}

Result scan_links(std::string_view vault, const std::optional<PageAddresses>& pages) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  std::vector<std::string> files;
  list_vault_files(*root, *root, files);
  ordered_json out = ordered_json::array();
  for (const auto& record : scan_vault_links(*root, files, pages ? &*pages : nullptr))
    out.push_back(link_record_json(record));
  return out;
}

}  // namespace wexa
