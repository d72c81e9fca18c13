#pragma once
// What a failed publish step means for the user: the sentence the publish dialog leads with,
// read from git's text of the step, with git's own text kept after it for Details.
#include <string>
#include <string_view>

namespace wexa {

/// Said after the failure when this publish made its commit before the pull or the push
/// failed; the dialog's Retry then publishes without committing again.
inline constexpr std::string_view kCommittedHere =
    " Your change is committed on this computer and not yet published.";

/// The answer of git_sync for a step ("commit", "pull" or "push") that failed with `failure`
/// (its "<step> failed:\n<git's text>" sentence): the sentence for the user, the committed
/// note when `committed`, an empty line, then `failure` unchanged. A commit failure without a
/// known cause is answered unchanged.
std::string publish_failure(std::string_view step, const std::string& failure, std::string_view remote,
                            bool committed);

}  // namespace wexa
