#include "site/astro_sync.h"

#include <string>
#include <vector>

#include "platform/long_process.h"
#include "platform/run_to_end.h"
#include "platform/package_manager.h"
#include "platform/tool_probe.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "site/dev_server/dev_script.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kKeptOutput = std::size_t{1} << 20;
constexpr std::size_t kSuccessLines = 3;
constexpr std::size_t kFailureLines = 12;

std::vector<std::string> sync_args(std::string_view pm) {
  if (pm == "pnpm") return {"exec", "astro", "sync"};
  if (pm == "npm") return {"exec", "--", "astro", "sync"};
  if (pm == "yarn") return {"astro", "sync"};
  return {"x", "astro", "sync"};  // bun
}

}  // namespace

Result run_astro_sync(std::string_view root_text, std::string_view pm, milliseconds limit) {
  auto root = resolve_project_path(root_text);
  if (!root) return fail(root.error());
  const std::string display = path_display(*root);
  if (!is_supported_package_manager(pm)) return fail("unsupported package manager");
  if (auto why = probe_tool(pm)) return fail(*why);
  if (!astro_installed(*root))
    return fail("Dependencies missing. Run `" + std::string(pm) + " install` in:\n" + display);

  // The arguments come only from the table above and the program only from the allowlist.
  auto spec = package_manager_command(pm, sync_args(pm), *root);
  if (!spec) return fail(spec.error());
  // The long-running form: its watchdog ends the sync too when this process is killed mid-way.
  auto started = LongProcess::start(*spec);
  if (!started) return fail("Could not start astro sync: " + started.error().text);
  // Both pipes are read as output comes, so a step that fills its stderr first never stalls.
  auto output = run_to_end(*started, limit, kKeptOutput);
  if (output.timed_out) return fail("astro sync did not finish within 10 minutes, so Wexa stopped it.");

  auto lines = non_blank_lines(strip_ansi(utf8_lossy(output.out) + "\n" + utf8_lossy(output.err)));
  if (output.exit_code == 0) return ordered_json(last_lines(lines, kSuccessLines));
  return fail(last_lines(lines, kFailureLines));
}

}  // namespace wexa
