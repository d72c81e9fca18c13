#pragma once
// The query language of the note search: terms, "quoted phrases", -exclusions, path: and file:
// filters, and OR between two terms.
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// A parsed query. Every term and filter value is non-empty, trimmed and lower-cased (full
/// Unicode lower-casing).
struct SearchQuery {
  /// A note must satisfy every group; a group is satisfied by any one of its terms.
  std::vector<std::vector<std::string>> groups;
  /// None of these may occur in the note's text.
  std::vector<std::string> exclusions;
  /// Each must occur in the lower-cased relative path.
  std::vector<std::string> path_filters;
  /// Each must occur in the lower-cased file name, extension included.
  std::vector<std::string> file_filters;

  bool searches_nothing() const { return groups.empty() && path_filters.empty() && file_filters.empty(); }
};

/// Parses a query already trimmed of white space. Never fails: what cannot be read as a term
/// or filter is dropped.
SearchQuery parse_search_query(std::string_view query);

}  // namespace wexa
