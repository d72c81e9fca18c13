#pragma once
// The vault's internal links: every Markdown link and image, wiki link and embed of every
// note, with its line, the target as written and the file it resolves to.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "links/page_addresses.h"
#include "shell/result.h"

namespace wexa {

struct LinkRecord {
  std::string source_rel;
  std::string target_rel;  // "" when it resolves to nothing
  std::string kind;        // "markdown", "wikilink" or "embed"
  std::uint32_t line = 0;
  std::string raw;         // the target as written, trimmed
  bool resolved = false;
};

ordered_json link_record_json(const LinkRecord& record);

/// The links of the notes among `files` (the vault's file list, relative paths in walk order),
/// every listed file counting as a target. Notes are read up to 1 MiB; unreadable ones add nothing.
/// With the site's page addresses, a link by address resolves to the page that has it, and one
/// that names no page and no file is reported unresolved; without them such a link is left out.
std::vector<LinkRecord> scan_vault_links(const std::filesystem::path& vault, const std::vector<std::string>& files,
                                         const PageAddresses* pages = nullptr);

/// The scan_links command: the vault through the open-project gate, then every LinkRecord.
Result scan_links(std::string_view vault, const std::optional<PageAddresses>& pages = std::nullopt);

}  // namespace wexa
