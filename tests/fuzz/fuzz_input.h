#pragma once
// What the fuzz targets share: the input cut into the pieces a target needs, and a scratch
// folder for the readers that only take a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace wexa::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// `count` pieces: each of the first `count - 1` ends at the next NUL byte (not kept), the last
/// is the rest, NULs and all. Pieces the input runs out before are empty.
std::vector<std::string_view> split_pieces(std::string_view text, std::size_t count);

/// A folder of this process's own, made on first use and removed at exit.
const std::filesystem::path& scratch_dir();

/// Writes `bytes` to `path` whole, replacing what was there; aborts when it cannot, since a
/// target that silently reads nothing fuzzes nothing.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace wexa::fuzz
