/*
 * Turns a package manager's name and arguments into a ProcessSpec without starting anything; the
 * allowlist is checked before the search path is touched.
 */
#include "platform/package_manager.h"

namespace wexa {

bool is_supported_package_manager(std::string_view pm) {
  return pm == "pnpm" || pm == "npm" || pm == "yarn" || pm == "bun";
}

std::expected<ProcessSpec, std::string> package_manager_command(std::string_view pm, std::vector<std::string> args,
                                                                const std::filesystem::path& cwd, bool set_ci) {
  if (!is_supported_package_manager(pm)) return std::unexpected("unsupported package manager");
  auto program = find_program(pm);
  // A file that lacks execute permission still counts as found, so a spec returned here can yet
  // fail to start.
  if (!program)
    return std::unexpected("Could not run `" + std::string(pm) + "`. Install Node.js (and " + std::string(pm) +
                           ") and ensure it is on PATH.");
  ProcessSpec spec;
  spec.program = *program;
  spec.args = std::move(args);
  spec.cwd = cwd;
  if (set_ci) spec.set_env["CI"] = "true";
  for (auto name : agent_env_names) spec.unset_env.emplace_back(name);
  return spec;
}

}  // namespace wexa
