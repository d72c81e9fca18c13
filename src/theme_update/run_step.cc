#include "theme_update/run_step.h"

#include <vector>

#include "platform/long_process.h"
#include "platform/run_to_end.h"
#include "platform/package_manager.h"
#include "platform/tool_probe.h"
#include "shell/shortenable_limit.h"
#include "shell/text_helpers.h"
#include "shell/unicode_chars.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using std::chrono::milliseconds;

ShortenableLimit step_limit{std::chrono::duration_cast<milliseconds>(kThemeStepLimit)};

}  // namespace

void set_theme_step_limit_for_tests(milliseconds limit) { step_limit.set_for_tests(limit); }

Result theme_run(std::string_view root_text, std::string_view pm, std::string_view step) {
  auto root = resolve_project_path(root_text);
  if (!root) return fail(root.error());
  if (!is_supported_package_manager(pm)) return fail("unsupported package manager");
  if (step != "build" && step != "install") return fail("unknown step");
  if (auto problem = probe_tool(pm)) return fail(*problem);

  std::vector<std::string> args;
  if (step == "build") args = {"run", "build"};
  else if (pm == "pnpm") args = {"install", "--config.confirm-modules-purge=false"};
  else args = {"install"};
  // Only the build runs as CI; the install keeps what the user's environment says.
  auto spec = package_manager_command(pm, std::move(args), *root, step == "build");
  if (!spec) return fail(spec.error());
  auto child = LongProcess::start(*spec);
  if (!child) return fail("Could not start " + std::string(pm) + ": " + child.error().text);

  auto output = run_to_end(*child, step_limit.get());
  if (output.timed_out)
    return fail("The " + std::string(step) + " step did not finish in 30 minutes, so Wexa stopped it.");
  // The step's answer shows its lines without their trailing white space; the site's sync keeps
  // them as printed, so the trimming is the step's own.
  auto lines = non_blank_lines(strip_ansi(utf8_lossy(output.out) + "\n" + utf8_lossy(output.err)));
  for (auto& line : lines) line.resize(trim_white_space_end(line).size());
  if (output.exit_code == 0) return ordered_json(last_lines(lines, 3));
  return fail(last_lines(lines, 15));
}

}  // namespace wexa
