#pragma once
// Third-party npm packages the tests read as real-world input. `scripts/fetch-fixtures.sh`
// (run by the set-up) caches the tarballs pinned in tests/fixtures/npm-packs.json outside the
// repo; tests only unpack them, never reach the network.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace wexa::testing {

/// The cache folder: $XDG_CACHE_HOME/wexa-fixtures, else ~/.cache/wexa-fixtures.
std::filesystem::path npm_fixture_cache();

/// The cached tarball of the pinned pack `name`, or a sentence saying to run the set-up.
std::expected<std::filesystem::path, std::string> npm_pack_path(std::string_view name);

/// Unpacks the pack below `into` and answers its package folder (`<into>/package`).
std::expected<std::filesystem::path, std::string> unpack_npm_pack(std::string_view name,
                                                                  const std::filesystem::path& into);

}  // namespace wexa::testing
