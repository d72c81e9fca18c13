#pragma once
// The shell operations as the windowless host answers them.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/shell_plugins.h"

namespace wexa {

inline constexpr const char* kNoFolderDialog =
    "This window has no folder dialog. Start wexa-headless with --vault DIR to open another folder.";

class HeadlessPlugins : public ShellPlugins {
 public:
  /// `picks` answer the folder dialog in order; after them the dialog is cancelled. With none at
  /// all the dialog answers kNoFolderDialog: this host has no dialog to show.
  explicit HeadlessPlugins(std::vector<std::string> picks);
  bool call(std::string_view name, const json& args, App& app, const Dispatcher::Reply& reply) override;

 private:
  std::mutex mutex_;
  std::deque<std::string> picks_;
  const bool has_picks_;
};

}  // namespace wexa
