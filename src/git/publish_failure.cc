#include "git/publish_failure.h"

#include <initializer_list>

#include <fmt/format.h>

#include "git/fetch_failure.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

bool holds_any(std::string_view lower, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (lower.find(n) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string publish_failure(std::string_view step, const std::string& failure, std::string_view remote,
                            bool committed) {
  const auto lower = unicode_lower(failure);
  std::string lead;
  if (step == "commit") {
    if (!holds_any(lower, {"please tell me who you are", "author identity unknown", "unable to auto-detect email",
                          "auto-detection is disabled"}))
      return failure;
    lead =
        "Git does not know your name and email yet, so it could not commit. Run `git config --global user.name "
        "\"Your Name\"` and `git config --global user.email \"you@example.com\"` in a terminal, then publish "
        "again. Nothing was committed.";
  } else {
    auto classified = classify_fetch_failure(failure, remote);
    if (classified.outcome != "failed")
      lead = classified.message;
    else if (step == "push" && holds_any(lower, {"[remote rejected]", "[rejected]", "hook declined"}))
      lead = fmt::format("{} refused the push, so nothing was published. Details say why.", remote);
    else if (step == "push")
      lead = fmt::format("Git could not push to {}, so nothing was published.", remote);
    else
      lead = fmt::format("Git could not bring in what {} has, so nothing was published.", remote);
  }
  if (committed) lead += kCommittedHere;
  return lead + "\n\n" + failure;
}

}  // namespace wexa
