// What git prints and what sits in its folder: `status --porcelain=v2 --branch -z`, the
// waiting-pull record, and the texts of failed pulls, fetches and publishes.
#include "fuzz_input.h"
#include "git/fetch_failure.h"
#include "git/publish_failure.h"
#include "git/pull.h"
#include "git/repo_state.h"
#include "git/status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const std::string_view text = fuzz::as_text(data, size);
  const GitStatus status = parse_porcelain_status(text, std::vector<std::string>{"src/content/", ""});
  (void)git_status_json(status).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  if (auto marker = parse_pull_marker(text)) {
    // A record read back is one that writing gives again.
    if (parse_pull_marker(format_pull_marker(*marker)) != marker) std::abort();
  }
  (void)untracked_blocking_paths(text);
  (void)classify_fetch_failure(text, "origin");
  for (const char* step : {"add", "commit", "pull", "push"})
    for (const auto& hooks : {std::vector<std::string>{}, std::vector<std::string>{"pre-commit", "commit-msg"}})
      (void)publish_failure(step, std::string(text), "origin", true, "/s/blog", hooks);
  return 0;
}
