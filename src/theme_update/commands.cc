/*
 * Builds the table that connects the theme update's command names to the functions doing the work.
 * Each row gives the argument names and types, the mode it runs in and a handler that unpacks the
 * arguments and passes them on. The handlers capture nothing, so what a later step needs, such as
 * the touched and added lists, comes in again as arguments.
 */
#include "shell/command_table.h"
#include "theme_update/apply.h"
#include "theme_update/detect.h"
#include "theme_update/finish_undo.h"
#include "theme_update/prepare.h"
#include "theme_update/release_lookup.h"
#include "theme_update/run_step.h"
#include "vault/gate.h"

namespace wexa {

// A handler reads its arguments by the names declared in its own row, so a renamed argument must
// change in both places.
std::vector<Command> theme_update_commands() {
  return {
      // Three small file reads: the workers are enough.
      {"theme_detect", {{"root", ArgKind::Text}, {"choice", ArgKind::OptText}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // detect_theme expects a resolved folder, so the path is resolved here first. The other
         // handlers pass the root text on as it came.
         auto root = resolve_project_path(a.text("root"));
         if (!root) return fail(root.error());
         auto theme = detect_theme(*root, a.opt_text("choice"));
         // An unrecognised theme is a normal answer, sent as JSON null; only a bad root is a
         // failure.
         if (!theme) return ordered_json(nullptr);
         return detected_theme_json(*theme);
       }},
      // One request of up to 20 seconds: the blocking pool.
      {"theme_check", {{"root", ArgKind::Text}, {"choice", ArgKind::OptText}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return theme_check(a.text("root"), a.opt_text("choice")); }},
      // Downloads, merges and git runs (the last three wait for git_lock; the install and build
      // steps for up to half an hour): all on the blocking pool.
      {"theme_prepare", {{"root", ArgKind::Text}, {"choice", ArgKind::OptText}, {"content", ArgKind::OptText}},
       Mode::Blocking,
       [](const Args& a, App& app) -> Result {
         return theme_prepare(a.text("root"), a.opt_text("choice"), a.opt_text("content"), app.data_dir);
       }},
      {"theme_apply", {{"root", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return theme_apply(a.text("root")); }},
      {"theme_run", {{"root", ArgKind::Text}, {"packageManager", ArgKind::Text}, {"step", ArgKind::Text}},
       Mode::Blocking,
       [](const Args& a, App&) -> Result { return theme_run(a.text("root"), a.text("packageManager"), a.text("step")); }},
      {"theme_finish",
       {{"root", ArgKind::Text}, {"touched", ArgKind::TextList}, {"added", ArgKind::TextList}, {"message", ArgKind::Text}},
       Mode::Blocking,
       [](const Args& a, App& app) -> Result {
         return theme_finish(a.text("root"), a.text_list("touched"), a.text_list("added"), a.text("message"),
                             app.data_dir);
       }},
      {"theme_undo",
       {{"root", ArgKind::Text},
        {"before", ArgKind::Text},
        {"touched", ArgKind::TextList},
        {"added", ArgKind::TextList},
        {"committed", ArgKind::Bool},
        {"message", ArgKind::Text}},
       Mode::Blocking,
       [](const Args& a, App&) -> Result {
         return theme_undo(a.text("root"), a.text("before"), a.text_list("touched"), a.text_list("added"),
                           a.flag("committed"), a.text("message"));
       }},
  };
}

}  // namespace wexa
