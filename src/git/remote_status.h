#pragma once
// How far the branch is from its upstream, optionally after a quiet fetch that gives up after
// 20 s and never competes with a repository-changing command.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

struct RemoteStatus {
  std::string branch;
  std::string upstream;
  std::int64_t ahead = 0;
  std::int64_t behind = 0;
  bool fetched = false;
};

/// How long the status's quiet fetch may run before its group is killed.
inline constexpr std::chrono::seconds kQuietFetchLimit{20};

/// Replaces the quiet fetch's time limit (tests); zero puts the 20 seconds back.
void set_quiet_fetch_limit_for_tests(std::chrono::milliseconds limit);

/// The one bounded git run: `fetch --quiet -- <remote>` with every prompt and credential
/// helper UI switched off and all streams on /dev/null; its whole process group is killed at
/// `limit`. True when it ended by itself with code 0.
bool quiet_fetch(const std::filesystem::path& root, const std::string& remote,
                 std::chrono::milliseconds limit = kQuietFetchLimit);

/// The git_remote_status command. Fails only with the gate's sentences or "not a git
/// repository"; every other problem answers empty texts, zero counts and fetched false.
/// The fetch runs only when git_lock is free, and holds it meanwhile.
std::expected<RemoteStatus, std::string> git_remote_status(std::string_view root, bool fetch);

/// Keys in the order branch, upstream, ahead, behind, fetched.
ordered_json remote_status_json(const RemoteStatus& status);

}  // namespace wexa
