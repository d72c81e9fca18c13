#include "git/cancel_pull.h"
#include "git/conflict_state.h"
#include "git/finish_pull.h"
#include "git/guided_pull.h"
#include "git/pull.h"
#include "git/remote_status.h"
#include "git/runner.h"
#include "git/status.h"
#include "git/sync.h"
#include "shell/command_table.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// The answer's paths are relative to the top of the work tree; the folder's place under that
// top ("site/" for a site in a subfolder) lets the UI find them under the folder it asked about.
ordered_json with_prefix(ordered_json out, std::string_view root) {
  auto folder = resolve_project_path(root);
  out["prefix"] = folder ? show_prefix(*folder).value_or("") : "";
  return out;
}

}  // namespace

// Every git command holds its thread while git runs (pull and push have no time limit) or
// while it waits for git_lock, so all of them go to the blocking pool and never starve the
// workers that scans and saves need.
std::vector<Command> git_commands() {
  return {
      {"git_status", {{"root", ArgKind::Text}, {"content", ArgKind::OptText}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto status = git_status(a.text("root"), a.opt_text("content"));
         if (!status) return fail(status.error());
         return git_status_json(*status);
       }},
      {"git_sync", {{"root", ArgKind::Text}, {"message", ArgKind::Text}, {"only", ArgKind::OptTextList}},
       Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto log = git_sync(a.text("root"), a.text("message"), a.opt_text_list("only"));
         if (!log) return fail(log.error());
         return json(*log);
       }},
      {"git_pull", {{"root", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto report = git_pull(a.text("root"));
         if (!report) return fail(report.error());
         return with_prefix(pull_report_json(*report), a.text("root"));
       }},
      {"git_remote_status", {{"root", ArgKind::Text}, {"fetch", ArgKind::Bool}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto status = git_remote_status(a.text("root"), a.flag("fetch"));
         if (!status) return fail(status.error());
         return remote_status_json(*status);
       }},
      {"git_conflicts", {{"root", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto state = git_conflicts(a.text("root"));
         if (!state) return fail(state.error());
         return with_prefix(conflict_state_json(*state), a.text("root"));
       }},
      {"git_conflicts_start", {{"root", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto state = git_conflicts_start(a.text("root"));
         if (!state) return fail(state.error());
         return with_prefix(conflict_state_json(*state), a.text("root"));
       }},
      {"git_conflicts_cancel", {{"root", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto state = git_conflicts_cancel(a.text("root"));
         if (!state) return fail(state.error());
         return with_prefix(conflict_state_json(*state), a.text("root"));
       }},
      {"git_conflicts_finish", {{"root", ArgKind::Text}, {"resolutions", ArgKind::Resolutions}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto state = git_conflicts_finish(a.text("root"), a.resolutions("resolutions"));
         if (!state) return fail(state.error());
         return with_prefix(conflict_state_json(*state), a.text("root"));
       }},
  };
}

}  // namespace wexa
