// The per-user and per-site JSON files, read as Wexa reads them at start and on every call:
// the first byte picks the file, the rest is its content.
#include <array>

#include "fuzz_input.h"
#include "platform/window_state.h"
#include "prefs/prefs.h"
#include "prefs/recovery.h"
#include "prefs/wexa_json.h"
#include "site/dev_server/dev_script.h"
#include "theme_update/detect.h"
#include "vault/gate.h"
#include "vault/grants.h"

namespace {

namespace fs = std::filesystem;
using namespace wexa;

struct Places {
  fs::path data;   // the app data folder
  fs::path vault;  // the open project, also the site root
};

// Built once and kept for the whole process, so a file written for one input stays on disk for
// later ones until its own case overwrites it.
const Places& places() {
  static const Places p = [] {
    Places made{fuzz::scratch_dir() / "data", fuzz::scratch_dir() / "vault"};
    // This write also creates the vault folder, which has to exist before canonical can resolve
    // it.
    fuzz::write_file(made.vault / "astro.config.mjs", "export default {};\n");
    // Resolved before it is handed to set_open_project, so the open project and the paths the
    // cases build share one spelling with no symbolic links.
    made.vault = fs::canonical(made.vault);
    fs::create_directories(made.data / "recovery");
    set_grants_path(made.data / "wexa-vault-grants.json");
    set_open_project(made.vault, made.vault);
    return made;
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The selector byte must exist before data[0] is read and size - 1 is taken.
  if (size == 0) return 0;
  const Places& at = places();
  const std::string_view content = fuzz::as_text(data + 1, size - 1);
  // A first byte of 9 gives 2, the recovery list; a lone selector byte tests an empty file.
  switch (data[0] % 7) {
    case 0:
      fuzz::write_file(at.data / "wexa-prefs.json", content);
      (void)prefs_get(at.data);
      break;
    case 1:
      fuzz::write_file(at.vault / ".wexa/config.json", content);
      // Dumping makes the serializer walk the whole value that was read, not just the parser.
      if (auto read = read_wexa_json(at.vault.string(), ".wexa/config.json")) (void)read->dump();
      break;
    case 2:
      fuzz::write_file(at.data / "recovery/0000000000000000.json", content);
      if (auto list = list_recovery_data(at.data)) (void)list->dump();
      break;
    case 3:
      (void)parse_window_state(content);
      fuzz::write_file(at.data / "wexa-window.json", content);
      (void)read_window_state(at.data / "wexa-window.json");
      break;
    case 4:
      fuzz::write_file(at.data / "wexa-vault-grants.json", content);
      (void)is_granted_folder(at.vault.string());
      break;
    case 5:
      fuzz::write_file(at.vault / "package.json", content);
      // Detection sees the fuzzed package.json beside the fixed astro.config.mjs from places().
      if (auto theme = detect_theme(at.vault, std::nullopt)) (void)detected_theme_json(*theme).dump();
      (void)pick_dev_script(at.vault);
      break;
    case 6:
      (void)read_update_script(content);
      break;
  }
  return 0;
}
