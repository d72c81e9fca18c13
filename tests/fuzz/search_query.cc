// The note search: the input is a query, a NUL, and one note's text.
#include "fuzz_input.h"
#include "links/search_notes.h"
#include "links/search_query.h"
#include "shell/unicode_chars.h"
#include "shell/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const auto pieces = fuzz::split_pieces(fuzz::as_text(data, size), 2);
  // Both arrive as UTF-8: the query through the JSON reader, the note through the note reader.
  const std::string query_text = utf8_lossy(pieces[0]);
  const std::string note = utf8_lossy(pieces[1]);
  const SearchQuery query = parse_search_query(trim_white_space(query_text));
  for (const auto& group : query.groups)
    for (const auto& term : group)
      if (term.empty()) std::abort();
  if (auto match = match_note_text(query, "/v/note.md", "note.md", note))
    for (const auto& hit : match->hits) (void)ordered_json(hit_json(hit)).dump();
  return 0;
}
