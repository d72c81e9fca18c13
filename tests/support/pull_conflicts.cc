/*
 * Changes and commits files in a clone, and reads its state back as text that can be compared
 * before and after an operation.
 */
#include "tests/support/pull_conflicts.h"

#include <fstream>

namespace wexa::testing {

void write_files(const GitRepos& repos, const std::filesystem::path& clone, const FileMap& files) {
  for (const auto& [path, bytes] : files) {
    auto at = clone / path;
    if (bytes == kGone) {
      std::filesystem::remove(at);
      continue;
    }
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary | std::ios::trunc) << bytes;
  }
  (void)repos;
}

void commit_files(const GitRepos& repos, const std::filesystem::path& clone, const FileMap& files, bool push) {
  write_files(repos, clone, files);
  // The && chain makes an empty commit or a refused push fail the test, although the push's
  // messages are dropped.
  repos.sh(clone, std::string("git add -A && git commit -qm change") + (push ? " && git push -q 2>/dev/null" : ""));
}

std::string repo_snapshot(const GitRepos& repos, const std::filesystem::path& clone) {
  // Hashing without filters shows changes in the raw bytes, such as line endings, and the C locale
  // keeps the order stable.
  return repos.sh(clone,
                  "git rev-parse HEAD; echo --; git stash list --format=%H; echo --; "
                  "find . -path ./.git -prune -o \\( -type f -o -type l \\) -print | LC_ALL=C sort | "
                  "while IFS= read -r f; do printf '%s %s\\n' \"$f\" \"$(git hash-object --no-filters \"$f\")\"; done");
}

std::string rev(const GitRepos& repos, const std::filesystem::path& clone, std::string_view name) {
  // --verify keeps git from echoing an unknown name to stdout, so failure gives "".
  auto out = repos.sh_any(clone, "git rev-parse --verify -q " + std::string(name));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace wexa::testing
