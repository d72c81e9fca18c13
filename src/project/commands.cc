/*
 * Makes the project functions callable by name. Each row of the table gives a command's name, its
 * arguments with their kinds, a mode and a handler, and the handler passes the arguments on to one
 * project function. The names a handler asks for must match those its row declares, so a renamed
 * argument has to change in both places.
 */
#include "project/components.h"
#include "project/content_root.h"
#include "project/detect.h"
#include "project/learn/project_model.h"
#include "project/site_config.h"
#include "shell/command_table.h"

namespace wexa {
namespace {

// This handler and the next unwrap an expected value themselves; the others hand back their
// function's answer directly.
Result resolve_content_root_command(const Args& args, App&) {
  auto root = resolve_content_root(args.text("dir"));
  if (!root) return fail(root.error());
  return json(*root);
}

Result scan_components_command(const Args& args, App&) {
  // A missing componentsDir is passed on as an empty optional, which the scan treats like a blank
  // one: both mean src/components.
  auto found = scan_components(args.text("projectRoot"), args.opt_text("componentsDir"));
  if (!found) return fail(found.error());
  // Starting from an array makes a project without components answer [] and not null.
  ordered_json out = ordered_json::array();
  for (const auto& info : *found) out.push_back(component_json(info));
  return out;
}

Result detect_project_command(const Args& args, App&) { return detect_project(args.text("vault")); }

Result learn_project_command(const Args& args, App&) {
  return learn_project(args.text("vault"), args.text("projectRoot"));
}

}  // namespace

std::vector<Command> project_commands() {
  return {
      {"resolve_content_root", {{"dir", ArgKind::Text}}, Mode::Task, resolve_content_root_command},
      {"scan_components", {{"projectRoot", ArgKind::Text}, {"componentsDir", ArgKind::OptText}}, Mode::Task,
       scan_components_command},
      // Detection may wait on package-manager probes, so it never runs on the calling thread.
      {"detect_project", {{"vault", ArgKind::Text}}, Mode::Task, detect_project_command},
      {"learn_project", {{"vault", ArgKind::Text}, {"projectRoot", ArgKind::Text}}, Mode::Task, learn_project_command},
      {"resolve_site_configs",
       {{"vault", ArgKind::Text}, {"projectRoot", ArgKind::Text}, {"configFileRel", ArgKind::OptText}}, Mode::InPlace,
       [](const Args& a, App&) {
         return resolve_site_configs(a.text("vault"), a.text("projectRoot"), a.opt_text("configFileRel"));
       }},
      {"scan_site_config", {{"path", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) { return scan_site_config(a.text("path")); }},
      {"patch_site_config",
       {{"path", ArgKind::Text}, {"key", ArgKind::Text}, {"value", ArgKind::Text}, {"valueKind", ArgKind::Text}},
       Mode::InPlace,
       [](const Args& a, App&) {
         return patch_site_config(a.text("path"), a.text("key"), a.text("value"), a.text("valueKind"));
       }},
  };
}

}  // namespace wexa
