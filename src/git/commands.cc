#include "git/pull.h"
#include "git/remote_status.h"
#include "git/status.h"
#include "git/sync.h"
#include "shell/command_table.h"

namespace wexa {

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
         return pull_report_json(*report);
       }},
      {"git_remote_status", {{"root", ArgKind::Text}, {"fetch", ArgKind::Bool}}, Mode::Blocking,
       [](const Args& a, App&) -> Result {
         auto status = git_remote_status(a.text("root"), a.flag("fetch"));
         if (!status) return fail(status.error());
         return remote_status_json(*status);
       }},
  };
}

}  // namespace wexa
