/*
 * Builds the table that ties command names to the image and spelling functions. Each row holds a
 * name, the arguments with their kinds, a run mode and a handler that unpacks the arguments and
 * returns the function's result. The image handlers ignore App, while the spelling handlers pass
 * it on.
 */
#include "context/endpoints.h"
#include "media/download.h"
#include "media/import.h"
#include "media/spelling.h"
#include "media/stock.h"
#include "shell/command_table.h"

namespace wexa {

// An argument's name appears twice, in the row's list and as a string in the handler. The compiler
// does not compare the two, so rename both together.
std::vector<Command> media_commands() {
  return {
      {"download_image",
       {{"vault", ArgKind::Text}, {"relDir", ArgKind::Text}, {"nameHint", ArgKind::Text}, {"url", ArgKind::Text}},
       Mode::Blocking,
       [](const Args& a, App&) {
         return download_image(a.text("vault"), a.text("relDir"), a.text("nameHint"), a.text("url"));
       }},
      {"import_image",
       {{"vault", ArgKind::Text}, {"relDir", ArgKind::Text}, {"nameHint", ArgKind::Text}, {"sourceAbs", ArgKind::Text}},
       Mode::Task,
       [](const Args& a, App&) {
         return import_image(a.text("vault"), a.text("relDir"), a.text("nameHint"), a.text("sourceAbs"));
       }},
      {"overwrite_image",
       {{"vault", ArgKind::Text}, {"path", ArgKind::Text}, {"bytes", ArgKind::Bytes}},
       Mode::Task,
       [](const Args& a, App&) {
         // Held by a named reference so that the bytes outlive the view made from them below.
         const auto& bytes = a.bytes("bytes");
         // Views the same memory as characters without copying it; the explicit size keeps zero
         // bytes inside the image from ending it early.
         return overwrite_image(a.text("vault"), a.text("path"),
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
       }},
      {"search_stock_images",
       {{"provider", ArgKind::Text},
        {"query", ArgKind::Text},
        {"page", ArgKind::Page},
        {"orientation", ArgKind::Text},
        {"apiKey", ArgKind::Text},
        {"proxy", ArgKind::Text}},
       Mode::Blocking,
       [](const Args& a, App&) {
         // Filled by position: several values are text, so swapping two of them could still
         // compile but send the wrong value.
         StockQuery q{a.text("provider"), a.text("query"),  a.page("page"),
                      a.text("orientation"), a.text("apiKey"), a.text("proxy")};
         // The endpoints are supplied here and are not among the command's arguments.
         return search_stock_images(q, stock_endpoints());
       }},
      {"spell_check", {{"words", ArgKind::TextList}}, Mode::Task,
       [](const Args& a, App& app) { return spell_check(a.text_list("words"), app); }},
      {"spell_suggest", {{"word", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App& app) { return spell_suggest(a.text("word"), app); }},
      {"spell_add", {{"word", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App& app) { return spell_add(a.text("word"), app); }},
      {"spell_user_words", {}, Mode::Task, [](const Args&, App& app) { return spell_user_words(app); }},
      {"spell_remove", {{"word", ArgKind::Text}}, Mode::Task,
       [](const Args& a, App& app) { return spell_remove(a.text("word"), app); }},
  };
}

}  // namespace wexa
