#include "links/rewrite_links.h"
#include "links/scan_links.h"
#include "links/search_notes.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> links_commands() {
  return {
      {"scan_links", {{"vault", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return scan_links(a.text("vault")); }},
      {"rewrite_links",
       {{"vault", ArgKind::Text}, {"oldRel", ArgKind::Text}, {"newRel", ArgKind::Text}, {"notes", ArgKind::OptTextList}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // With `notes`, the paths are a renamed or moved folder's and the notes are those that went with it.
         if (auto notes = a.opt_text_list("notes"))
           return rewrite_folder_links(a.text("vault"), a.text("oldRel"), a.text("newRel"), *notes);
         return rewrite_links(a.text("vault"), a.text("oldRel"), a.text("newRel"));
       }},
      {"search_notes", {{"vault", ArgKind::Text}, {"query", ArgKind::Text}, {"limit", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result { return search_notes(a.text("vault"), a.text("query"), a.count("limit")); }},
  };
}

}  // namespace wexa
