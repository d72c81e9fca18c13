#include "hosts/uri_list.h"

#include <glib.h>

namespace wexa {

std::vector<std::string> uri_list_paths(std::string_view text) {
  std::vector<std::string> paths;
  std::string owned(text);  // GLib wants a terminated string
  gchar** uris = g_uri_list_extract_uris(owned.c_str());
  for (gchar** u = uris; u && *u; ++u) {
    // Refuses every scheme but file:. A file URI naming another computer would read as a path
    // of this one, so it is left out too.
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(*u, &host, nullptr);
    if (path && (host == nullptr || g_strcmp0(host, g_get_host_name()) == 0)) paths.emplace_back(path);
    g_free(host);
    g_free(path);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace wexa
