#pragma once
// The built UI as the program carries it: one compressed entry per file of ui/dist, made at build
// time by the pack_ui tool. Each host program links exactly one generated table.
#include <cstddef>
#include <span>
#include <string_view>

namespace wexa {

struct AssetEntry {
  std::string_view key;           // "/index.html", "/assets/index-1a2b3c4d.js"
  std::string_view compressed;    // zlib stream of the file's bytes
  std::size_t size;               // the file's size before compression
  std::string_view content_type;  // chosen from the file name when the table was made
};

struct AssetTable {
  std::span<const AssetEntry> entries;     // sorted by key, bytewise
  std::span<const std::string_view> script_hashes;  // "'sha256-<base64>'", one per script file
};

/// The table generated from the UI build this program was linked with.
const AssetTable& embedded_ui_assets();

}  // namespace wexa
