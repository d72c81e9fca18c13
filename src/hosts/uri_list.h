#pragma once
// The file paths of a text/uri-list, the form file managers give dropped files in.
#include <string>
#include <string_view>
#include <vector>

namespace wexa {

/// The local paths of `text` (text/uri-list: one URI a line, CRLF or LF, `#` lines comments),
/// percent-decoded, in their order. URIs that name no local file (http, trash, a remote host)
/// are left out; an empty answer means nothing droppable.
std::vector<std::string> uri_list_paths(std::string_view text);

}  // namespace wexa
