#pragma once
// Asking Wexa's release server whether a newer version is out. Linux installs come from
// packages, so this only reads the release manifest and compares versions; the UI sends the
// user to the download page.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace wexa {

/// The release manifest is small; anything bigger is not one.
inline constexpr std::size_t kUpdateManifestCap = std::size_t{1} << 20;

struct UpdateOffer {
  std::string version;
  std::string date;  // as the manifest writes it; empty when it gives none
  std::string body;  // the release notes; empty when there are none
};

/// The manifest's text read: {"version": text, "date"?: text, "notes"?: text}. A sentence when it
/// is no JSON object or has no version.
std::expected<UpdateOffer, std::string> read_update_manifest(std::string_view text);

/// The offer of the manifest at `manifest_url` when its version is newer than `current`,
/// nothing when it is not, or a sentence saying why the check failed.
std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const std::string& manifest_url,
                                                                        std::string_view current);

/// The shell's `plugin:updater|check` answer for this build: {version, date, body} or null.
Result updater_check();

}  // namespace wexa
