/*
 * Builds the table that ties each command name to a prefs, recovery, crash report or vault JSON
 * function. A row lists the arguments and their kinds, a mode, and a lambda that pulls the
 * arguments out by name and hands back the function's Result unchanged. Rows working in the app
 * data folder take it from App and are Mode::InPlace; the two that work on a vault file ignore App
 * and are Mode::Task.
 */
#include "prefs/crash_reports.h"
#include "prefs/prefs.h"
#include "prefs/recovery.h"
#include "prefs/wexa_json.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> prefs_commands() {
  // The string passed to a.text() or a.value() has to repeat the name and kind declared in the
  // same row; the compiler does not check that they agree.
  return {
      {"prefs_get", {}, Mode::InPlace, [](const Args&, App& app) -> Result { return prefs_get(app.data_dir); }},
      {"prefs_set", {{"value", ArgKind::Json}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return prefs_set(app.data_dir, a.value("value")); }},
      {"save_recovery_data", {{"value", ArgKind::Json}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return save_recovery_data(app.data_dir, a.value("value")); }},
      {"list_recovery_data", {}, Mode::InPlace,
       [](const Args&, App& app) -> Result { return list_recovery_data(app.data_dir); }},
      {"clear_recovery_data", {{"originalPath", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return clear_recovery_data(app.data_dir, a.text("originalPath")); }},
      {"save_crash_report", {{"value", ArgKind::Json}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return save_crash_report(app.data_dir, a.value("value")); }},
      {"read_wexa_json", {{"vault", ArgKind::Text}, {"relPath", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return read_wexa_json(a.text("vault"), a.text("relPath")); }},
      {"write_wexa_json", {{"vault", ArgKind::Text}, {"relPath", ArgKind::Text}, {"updates", ArgKind::Json}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         return write_wexa_json(a.text("vault"), a.text("relPath"), a.value("updates"));
       }},
  };
}

}  // namespace wexa
