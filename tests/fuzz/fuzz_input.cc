/*
 * Cuts a fuzz input into views that share its memory, and backs file-only readers with one scratch
 * folder per process, aborting when the folder or a file cannot be made.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace wexa::fuzz {

std::vector<std::string_view> split_pieces(std::string_view text, std::size_t count) {
  std::vector<std::string_view> pieces;
  // For count 3, the text a, NUL, b breaks out after one cut, and the resize adds an empty third
  // piece.
  while (pieces.size() + 1 < count) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) break;
    pieces.push_back(text.substr(0, nul));
    text.remove_prefix(nul + 1);
  }
  pieces.push_back(text);
  pieces.resize(count);
  return pieces;
}

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "wexa-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("wexa fuzz: mkdtemp");
      std::abort();
    }
    return std::filesystem::path(pattern);
  }();
  // Registered after dir is built, so the handler runs before dir is destroyed.
  static const bool removed_at_exit = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return true;
  }();
  (void)removed_at_exit;
  return dir;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in the check below.
  out.close();
  if (!out) {
    std::fprintf(stderr, "wexa fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

}  // namespace wexa::fuzz
