// A theme release archive as downloaded, through the zip reader and its limits.
#include <array>

#include "fuzz_input.h"
#include "theme_update/release_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  static const std::array<std::string, 3> kept = {"src/content/**", ".env*", "public/favicon*"};
  auto files = read_release_zip(fuzz::as_text(data, size), kept);
  if (files)
    for (const auto& [path, bytes] : *files)
      if (path.empty() || path.starts_with('/') || is_skipped_path(path)) std::abort();
  return 0;
}
