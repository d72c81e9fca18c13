#pragma once
// Updating every reference to a file of the vault after it was renamed or moved: Markdown
// links and images, site addresses of a moved page, wiki links and embeds, src= and href=
// values and path values in front matter.
#include <filesystem>
#include <functional>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace wexa {

/// The page address of a note: extension dropped, segments lower-cased and cleaned by
/// url_segment, a final "/index" removed; "/" in front and, when asked, "/" behind.
std::string note_url_path(std::string_view path, bool trailing_slash);

/// ASCII letters, digits, '-', '_' and other Unicode letters and digits kept, spaces made '-',
/// the rest dropped.
std::string url_segment(std::string_view segment);

/// The link from the folder `from` to `to`: ".." for each folder left, then the rest of `to`;
/// spaces written %20.
std::string relative_link(std::string_view from, std::string_view to);

/// A note's new text after a move, from its path below the vault and its text; none when the
/// move changes nothing in it.
using NoteRewrite = std::function<std::optional<std::string>(std::string_view rel, std::string_view text)>;

/// What a move of `old_rel` to `new_rel` (neither empty once normalised) makes of each note of
/// the vault at `root`, whose files (list_vault_files) are `files`: what a link resolves to is
/// read from them. The old path is added to `files` when they no longer hold it.
NoteRewrite link_rewrite_for_move(const std::filesystem::path& root, std::vector<std::string>& files,
                                  std::string_view old_rel, std::string_view new_rel);

/// One address of a page before and after its move. An empty new address: the note is no page
/// there any more, and links to its old address are left as they are.
struct PageMove {
  std::string old_address;
  std::string new_address;
};

/// A note's old and new path below the vault, and, where the site's collections give the page
/// its addresses, their moves: links by address then follow those instead of the address read
/// from the path. A page may answer to several addresses, as a default-language page does under
/// each language that has no translation of it. No moves with an old address: none learned.
struct NoteMove {
  std::string old_rel;
  std::string new_rel;
  std::vector<PageMove> pages = {};
};

/// The learned old and new addresses of the moved notes: pair i goes with the note `owners[i]`
/// names (its place among the moves), or, without owners, with note i.
struct AddressMoves {
  std::vector<std::string> old_addresses;
  std::vector<std::string> new_addresses;
  std::vector<std::size_t> owners = {};
};

/// link_rewrite_for_move for several notes moved at once, as a folder's notes move with it: a
/// reference goes with the first move, in the order given, that rewrites it, and every old path
/// missing from `files` is added to them.
NoteRewrite link_rewrite_for_moves(const std::filesystem::path& root, std::vector<std::string>& files,
                                   const std::vector<NoteMove>& moves);

/// The rewrite_links command: answers {changed, skipped}; "empty path" when either path is
/// empty after normalising. A failed write stops the command with a sentence naming the notes
/// already written.
Result rewrite_links(std::string_view vault, std::string_view old_rel, std::string_view new_rel,
                     const std::optional<AddressMoves>& addresses = std::nullopt);

/// The rewrite_links command given `notes`: the folder `old_folder` is now `new_folder`, and the
/// notes, named by their old paths below the vault, moved with it. The links to all of them are
/// rewritten in one pass over the vault, with the answer and the stop at a failed write of the
/// single-note command. "empty path" for an empty folder; a note outside the old folder is
/// refused before anything is read.
Result rewrite_folder_links(std::string_view vault, std::string_view old_folder, std::string_view new_folder,
                            const std::vector<std::string>& notes,
                            const std::optional<AddressMoves>& addresses = std::nullopt);

/// The address pairs of a call from its optional lists, for the moved notes named by their old
/// paths. With `address_notes`, each pair names the note it belongs to by its old path; without,
/// there is one pair per note in their order. The sentence when only one address list is given,
/// the lists' lengths differ, or a pair names a note that is not moved.
std::expected<std::optional<AddressMoves>, std::string> address_moves_from(
    const std::optional<std::vector<std::string>>& old_addresses,
    const std::optional<std::vector<std::string>>& new_addresses,
    const std::optional<std::vector<std::string>>& address_notes, const std::vector<std::string>& notes);

}  // namespace wexa
