// A site's configuration and page texts through the readers that take settings out of them
// without running them: the content configuration's loader bases, the Astro configuration's
// keys, and a page's collections and route params. The input is a key, a NUL, and the text.
#include "fuzz_input.h"
#include "project/content_root.h"
#include "project/detect.h"
#include "project/learn/page_params.h"
#include "project/learn/route_attributes.h"
#include "shell/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wexa;
  const auto pieces = fuzz::split_pieces(fuzz::as_text(data, size), 2);
  const std::string key = utf8_lossy(pieces[0]);
  const std::string text = utf8_lossy(pieces[1]);
  (void)content_base_parent(text);
  (void)literal_value_of_key(text, key);
  (void)property_expression(text, key);
  (void)first_literal_value(text, {"title", "site", key});
  (void)normalize_base_path(text);
  (void)collect_collection_names(text);
  (void)has_data_member(text, key);
  (void)params_value(text, key);
  (void)slug_field_from_params(text, key);
  (void)params_mention_file_path(text);
  std::vector<std::string> prefixes;
  collect_not_page_prefixes(text, prefixes);
  (void)index_name_of(text);
  return 0;
}
