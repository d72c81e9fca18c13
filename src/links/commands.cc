#include "links/rewrite_links.h"
#include "links/scan_links.h"
#include "links/search_notes.h"
#include "shell/command_table.h"

namespace wexa {

std::vector<Command> links_commands() {
  return {
      {"scan_links", {{"vault", ArgKind::Text}, {"addresses", ArgKind::OptTextList}, {"addressPaths", ArgKind::OptTextList}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // With the site's page addresses and the notes that have them, links by address resolve.
         auto pages = page_addresses_from(a.opt_text_list("addresses"), a.opt_text_list("addressPaths"));
         if (!pages) return fail(pages.error());
         return scan_links(a.text("vault"), *pages);
       }},
      {"rewrite_links",
       {{"vault", ArgKind::Text},
        {"oldRel", ArgKind::Text},
        {"newRel", ArgKind::Text},
        {"notes", ArgKind::OptTextList},
        {"oldAddresses", ArgKind::OptTextList},
        {"newAddresses", ArgKind::OptTextList},
        {"addressNotes", ArgKind::OptTextList}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // With `notes`, the paths are a renamed or moved folder's and the notes are those that went with it.
         // The addresses, where given, are the moved pages' own: one pair per note, or, with
         // `addressNotes`, pairs naming their notes, as a page may answer to several addresses.
         const auto notes = a.opt_text_list("notes");
         auto addresses = address_moves_from(a.opt_text_list("oldAddresses"), a.opt_text_list("newAddresses"),
                                             a.opt_text_list("addressNotes"),
                                             notes ? *notes : std::vector<std::string>{a.text("oldRel")});
         if (!addresses) return fail(addresses.error());
         if (notes) return rewrite_folder_links(a.text("vault"), a.text("oldRel"), a.text("newRel"), *notes, *addresses);
         return rewrite_links(a.text("vault"), a.text("oldRel"), a.text("newRel"), *addresses);
       }},
      {"search_notes", {{"vault", ArgKind::Text}, {"query", ArgKind::Text}, {"limit", ArgKind::Count}}, Mode::Task,
       [](const Args& a, App&) -> Result { return search_notes(a.text("vault"), a.text("query"), a.count("limit")); }},
  };
}

}  // namespace wexa
