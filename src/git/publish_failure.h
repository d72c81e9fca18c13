#pragma once
// What a failed publish step means for the user: the sentence the publish dialog leads with,
// read from git's text of the step, with git's own text kept after it for Details.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// Said after the failure when this publish made its commit before the pull or the push
/// failed; the dialog's Retry then publishes without committing again.
inline constexpr std::string_view kCommittedHere =
    " Your change is committed on this computer and not yet published.";

/// The commit hooks git would run in `root` ("pre-commit", "prepare-commit-msg", "commit-msg"),
/// from the folder core.hooksPath names or the repository's own: a failing one says nothing of
/// its own beyond what the hook printed.
std::vector<std::string> commit_hooks(const std::filesystem::path& root);

/// The answer of git_sync for a step ("add", "commit", "pull" or "push") of the site `root`
/// that failed with `failure` (its "<step> failed:\n<git's text>" sentence): the sentence for
/// the user, the committed note when `committed`, an empty line, then `failure` unchanged. An add
/// or commit that git refused names the cause: no identity, a commit that could not be signed,
/// the disk, or one of `hooks` (commit_hooks; their own words are in `failure`); one without a
/// known cause is answered unchanged.
std::string publish_failure(std::string_view step, const std::string& failure, std::string_view remote,
                            bool committed, const std::filesystem::path& root, const std::vector<std::string>& hooks);

}  // namespace wexa
