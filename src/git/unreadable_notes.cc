/*
 * Narrows a list of paths to the markdown notes that can be opened but whose front matter fails to
 * read.
 */
#include "git/unreadable_notes.h"

#include <fcntl.h>

#include "git/conflict_state.h"
#include "vault/beneath.h"
#include "vault/front_matter_reader.h"
#include "vault/gate.h"
#include "vault/listing.h"

namespace wexa {

std::vector<std::string> notes_not_reading(const std::filesystem::path& root, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  const auto top = work_tree_top(root).value_or(root);
  for (const auto& path : paths) {
    if (file_kind_of(std::filesystem::path(path).filename().native()) != "markdown") continue;
    auto real = canonical_path(top / path);
    if (!real) continue;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, which would stall the
    // whole list.
    auto fd = open_beneath(*real, O_RDONLY | O_NONBLOCK);
    if (fd && !front_matter_reads(fd->get())) out.push_back(path);
  }
  return out;
}

}  // namespace wexa
