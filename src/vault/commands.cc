/*
 * Builds the table that ties vault command names to the functions doing the work. A row holds the
 * command name, its argument names and kinds, a Mode, and a handler that reads the arguments from
 * Args, calls one function and gives back a Result. The handlers capture nothing, so whatever they
 * need comes in through Args or App. Keeping a row right means keeping three things in step: the
 * declared argument list, the strings the handler looks up, and the parameter order of the
 * function it calls.
 */
#include "shell/command_table.h"
#include "vault/data_files.h"
#include "vault/entry_create.h"
#include "vault/folders.h"
#include "vault/frontmatter_patch.h"
#include "vault/listing.h"
#include "vault/move_copy.h"
#include "vault/note_io.h"
#include "vault/notes_scan.h"
#include "vault/rename.h"
#include "vault/startup.h"
#include "vault/tags.h"
#include "vault/trash.h"
#include "vault/watcher.h"

namespace wexa {

// Each call builds a new vector. Its elements are copied out of a braced list, so a Command,
// handler included, has to be copyable; a lambda that captured a move-only object would not fit
// here. An argument name is written twice in a row, once in the list and once in the handler, and
// the compiler does not compare the two strings, so a renamed argument needs both changed.
std::vector<Command> vault_commands() {
  return {
      {"list_vault", {{"path", ArgKind::Text}, {"includeHidden", ArgKind::OptBool}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // The returned value is unpacked by hand instead of being returned directly: a failure
         // passes its error through fail, and a success moves the tree into the Result. The error
         // test has to come first, because the tree may be dereferenced only when there is one.
         auto tree = list_vault(a.text("path"), a.flag("includeHidden"));
         if (!tree) return fail(tree.error());
         return std::move(*tree);
       }},
      {"list_project_folder", {{"path", ArgKind::Text}, {"includeHidden", ArgKind::OptBool}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // Same arguments and unpacking as list_vault, but a different function behind it, so a
         // change to one row does not carry over to the other.
         auto tree = list_project_folder(a.text("path"), a.flag("includeHidden"));
         if (!tree) return fail(tree.error());
         return std::move(*tree);
       }},
      {"startup_vault", {}, Mode::InPlace,
       [](const Args&, App& app) -> Result {
         // This handler and the one for watch_vault are the two that use App; here it supplies the
         // program's arguments, as the command takes none of its own.
         auto vault = resolve_startup_vault(app.args);
         // Finding no vault is a success with the value null, not an error, so a caller has to
         // test for null. Both branches are wrapped in json to give the conditional expression one
         // common type.
         return vault ? json(*vault) : json(nullptr);
       }},
      {"path_exists", {{"path", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return path_exists(a.text("path")); }},
      {"watch_vault", {{"vault", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App& app) -> Result { return watch_vault(a.text("vault"), app); }},
      {"unwatch_vault", {}, Mode::InPlace, [](const Args&, App&) -> Result { return unwatch_vault(); }},
      {"scan_notes", {{"vault", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return scan_notes(a.text("vault")); }},
      {"read_notes", {{"vault", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return read_notes(a.text("vault")); }},
      {"read_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return read_note(a.text("vault"), a.text("path")); }},
      {"write_note",
       {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"content", ArgKind::Text}, {"expected", ArgKind::OptText}},
       Mode::InPlace,
       [](const Args& a, App&) -> Result {
         // The optional text is passed on as it came, so it is write_note that decides what a
         // missing expected means.
         return write_note(a.text("vault"), a.text("path"), a.text("content"), a.opt_text("expected"));
       }},
      {"read_file_bytes", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"projectRoot", ArgKind::OptText}},
       Mode::InPlace,
       [](const Args& a, App&) -> Result {
         return read_file_bytes(a.text("vault"), a.text("path"), a.opt_text("projectRoot"));
       }},
      {"write_text_file",
       {{"vault", ArgKind::Text},
        {"path", ArgKind::Text},
        {"content", ArgKind::Text},
        {"projectRoot", ArgKind::OptText},
        {"expected", ArgKind::OptText}},
       Mode::InPlace,
       [](const Args& a, App&) -> Result {
         // projectRoot and expected are neighbours of the same optional type, so swapping them
         // would still compile. The order differs from write_note, where expected comes straight
         // after content.
         return write_text_file(a.text("vault"), a.text("path"), a.text("content"), a.opt_text("projectRoot"),
                                a.opt_text("expected"));
       }},
      {"create_note", {{"vault", ArgKind::Text}, {"name", ArgKind::Text}}, Mode::InPlace,
       [](const Args& a, App&) -> Result { return create_note(a.text("vault"), a.text("name")); }},
      {"create_note_at",
       {{"vault", ArgKind::Text},
        {"folder", ArgKind::Text},
        {"slug", ArgKind::Text},
        {"fileOrganization", ArgKind::Text},
        {"indexFileName", ArgKind::Text},
        {"content", ArgKind::Text},
        {"extension", ArgKind::OptText},
        {"collectionFolder", ArgKind::OptBool},
        {"nest", ArgKind::OptBool},
        {"keepName", ArgKind::OptBool}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // Designated initializers must follow the order in which NewNoteRequest declares its
         // members, so a new field goes in at its declared place. Naming the fields also keeps the
         // three flags and the many text values from being mixed up. Argument names are camelCase
         // and the fields snake_case: fileOrganization fills file_organization, which takes values
         // such as "file" and "folder".
         return create_note_at({.vault = a.text("vault"),
                                .folder = a.text("folder"),
                                .slug = a.text("slug"),
                                .file_organization = a.text("fileOrganization"),
                                .index_file_name = a.text("indexFileName"),
                                .content = a.text("content"),
                                .extension = a.opt_text("extension"),
                                .collection_folder = a.flag("collectionFolder"),
                                .nest = a.flag("nest"),
                                .keep_name = a.flag("keepName")});
       }},
      {"create_note_file", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"content", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // The path is the note's full path, not one relative to the vault as in write_data_file.
         return create_note_file(a.text("vault"), a.text("path"), a.text("content"));
       }},
      {"recreate_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"content", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return recreate_note(a.text("vault"), a.text("path"), a.text("content")); }},
      {"create_folder", {{"vault", ArgKind::Text}, {"relDir", ArgKind::Text}, {"name", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return create_folder(a.text("vault"), a.text("relDir"), a.text("name")); }},
      {"find_folder_note_repairs", {{"vault", ArgKind::Text}, {"indexFileName", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         return find_folder_note_repairs(a.text("vault"), a.text("indexFileName"));
       }},
      {"repair_folder_note", {{"vault", ArgKind::Text}, {"folder", ArgKind::Text}, {"indexFileName", ArgKind::Text}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // Takes the arguments of find_folder_note_repairs plus one folder, so a repair is asked
         // for one folder at a time.
         return repair_folder_note(a.text("vault"), a.text("folder"), a.text("indexFileName"));
       }},
      {"rename_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"newSlug", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return rename_note(a.text("vault"), a.text("path"), a.text("newSlug")); }},
      {"rename_folder", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"newName", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return rename_folder(a.text("vault"), a.text("path"), a.text("newName")); }},
      {"move_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"destDir", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return move_note(a.text("vault"), a.text("path"), a.text("destDir")); }},
      {"move_folder", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"destDir", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return move_folder(a.text("vault"), a.text("path"), a.text("destDir")); }},
      {"move_file", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"destDir", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return move_file(a.text("vault"), a.text("path"), a.text("destDir")); }},
      {"duplicate_note", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return duplicate_note(a.text("vault"), a.text("path")); }},
      {"duplicate_folder", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return duplicate_folder(a.text("vault"), a.text("path")); }},
      {"trash_path", {{"vault", ArgKind::Text}, {"path", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return trash_path(a.text("vault"), a.text("path")); }},
      {"read_data_file", {{"vault", ArgKind::Text}, {"relPath", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result { return read_data_file(a.text("vault"), a.text("relPath")); }},
      {"write_data_file", {{"vault", ArgKind::Text}, {"relPath", ArgKind::Text}, {"content", ArgKind::Text}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // relPath is counted from the vault root, for example race/d.json.
         return write_data_file(a.text("vault"), a.text("relPath"), a.text("content"));
       }},
      {"write_binary_file",
       {{"vault", ArgKind::Text}, {"relDir", ArgKind::Text}, {"name", ArgKind::Text}, {"bytes", ArgKind::Bytes}},
       Mode::Task,
       [](const Args& a, App&) -> Result {
         // The view built below borrows this buffer and does not own it. Binding by reference
         // avoids a copy and keeps the bytes reachable until write_binary_file has returned.
         const auto& bytes = a.bytes("bytes");
         // The length is given explicitly because binary data may hold zero bytes: the four bytes
         // 1, 0, 0, 2 arrive as four, while a view made from the pointer alone would stop after
         // the first. An empty buffer gives a view of length zero.
         return write_binary_file(a.text("vault"), a.text("relDir"), a.text("name"),
                                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
       }},
      {"list_tags", {{"vault", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         auto tags = list_tags(a.text("vault"));
         if (!tags) return fail(tags.error());
         return std::move(*tags);
       }},
      {"rename_tag", {{"vault", ArgKind::Text}, {"from", ArgKind::Text}, {"to", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App&) -> Result {
         // All three arguments are text, so exchanging from and to would compile and rename in the
         // wrong direction.
         auto report = rename_tag(a.text("vault"), a.text("from"), a.text("to"));
         if (!report) return fail(report.error());
         return std::move(*report);
       }},
      {"update_frontmatter_value",
       {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"key", ArgKind::Text}, {"value", ArgKind::Json}},
       Mode::InPlace,
       [](const Args& a, App&) -> Result {
         // The value is handed over as JSON and not as text, so a number, a list or a boolean
         // keeps its type on the way to the function.
         return update_frontmatter_value(a.text("vault"), a.text("path"), a.text("key"), a.value("value"));
       }},
  };
}

}  // namespace wexa
