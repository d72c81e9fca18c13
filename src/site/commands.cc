/*
 * Binds command names to the functions that do the site's work. A handler reads its arguments from
 * Args by name, makes one call and answers with a Result: the callee's value as JSON, or its
 * error. site_commands() puts name, argument kinds, mode and handler side by side, so an argument
 * renamed in the table must be renamed in its handler as well. The handlers that start, stop,
 * watch and read the log of the dev server all work on the one dev_server_state().
 */
#include "shell/command_table.h"
#include "site/astro_sync.h"
#include "site/dev_server/dev_server.h"
#include "site/link_check.h"
#include "site/route_probe.h"
#include "site/schemas.h"
#include "site/snippets.h"
#include "site/stylesheets.h"

namespace wexa {
namespace {

// The root goes on as plain text; start_dev_server resolves it and checks the package manager
// itself. Success answers the process id.
Result start_dev_server_command(const Args& args, App&) {
  return start_dev_server(dev_server_state(), args.text("root"), args.text("packageManager"));
}

Result dev_server_status_command(const Args&, App&) { return dev_server_status(dev_server_state()); }

Result stop_dev_server_command(const Args&, App&) { return stop_dev_server(dev_server_state()); }

// Takes the log's mutex and not the server's, so it answers even while a long start holds the
// server lock.
Result dev_server_log_command(const Args&, App&) { return dev_server_log(*dev_server_state().log); }

Result read_astro_schemas_command(const Args& args, App&) {
  auto schemas = read_astro_schemas(args.text("projectRoot"));
  // The value may be read only after this check; on failure the callee's error becomes the
  // command's answer.
  if (!schemas) return fail(schemas.error());
  return collection_schemas_json(*schemas);
}

Result list_stylesheets_command(const Args& args, App&) {
  auto sheets = list_stylesheets(args.text("vault"), args.text("projectRoot"));
  if (!sheets) return fail(sheets.error());
  return ordered_json(*sheets);
}

Result list_css_snippets_command(const Args& args, App&) {
  auto snippets = list_css_snippets(args.text("vault"), args.bool_map("overrides"));
  if (!snippets) return fail(snippets.error());
  return css_snippets_json(*snippets);
}

Result snippets_dir_command(const Args& args, App&) {
  auto dir = snippets_dir(args.text("vault"));
  if (!dir) return fail(dir.error());
  return ordered_json(*dir);
}

// The one handler here that needs App, for the data folder. It answers null whether or not there
// was a record to remove.
Result reap_orphan_dev_server_command(const Args&, App& app) {
  reap_orphan_dev_server(app.data_dir);
  return ordered_json(nullptr);
}

}  // namespace

std::vector<Command> site_commands() {
  return {
      // Holds the server's lock for its whole run, the tool probe and the spawn included.
      {"start_dev_server", {{"root", ArgKind::Text}, {"packageManager", ArgKind::Text}}, Mode::Task,
       start_dev_server_command},
      {"dev_server_status", {}, Mode::Task, dev_server_status_command},
      {"stop_dev_server", {}, Mode::Task, stop_dev_server_command},
      {"reap_orphan_dev_server", {}, Mode::Task, reap_orphan_dev_server_command},
      {"dev_server_log", {}, Mode::InPlace, dev_server_log_command},
      {"check_external_links", {{"urls", ArgKind::TextList}}, Mode::Blocking,
       [](const Args& a, App&) -> Result { return check_external_links(a.text_list("urls")); }},
      {"read_astro_schemas", {{"projectRoot", ArgKind::Text}}, Mode::Task, read_astro_schemas_command},
      {"list_stylesheets", {{"vault", ArgKind::Text}, {"projectRoot", ArgKind::Text}}, Mode::Task,
       list_stylesheets_command},
      {"list_css_snippets", {{"vault", ArgKind::Text}, {"overrides", ArgKind::BoolMap}}, Mode::Task,
       list_css_snippets_command},
      {"snippets_dir", {{"vault", ArgKind::Text}}, Mode::Task, snippets_dir_command},
      // Waits on the dev server, up to 3 s a route.
      {"probe_routes", {{"base", ArgKind::Text}, {"routes", ArgKind::TextList}}, Mode::Blocking,
       [](const Args& a, App&) { return probe_routes(a.text("base"), a.text_list("routes")); }},
      // Waits on the package manager, for minutes on a large site.
      {"run_astro_sync", {{"root", ArgKind::Text}, {"packageManager", ArgKind::Text}}, Mode::Blocking,
       [](const Args& a, App&) { return run_astro_sync(a.text("root"), a.text("packageManager")); }},
  };
}

}  // namespace wexa
