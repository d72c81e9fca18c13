#include "vault/rename.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/file_names.h"
#include "shell/path_keys.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/tree_walk.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPageCountStop = 100;

bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A candidate is free for `self` when nothing is there, or it is `self` under its own or
// another letter case.
auto free_for(const fs::path& self) {
  return [self](const fs::path& c) {
    return !entry_exists(c) || path_key(c) == path_key(self) || is_case_only_change(self, c);
  };
}

// Claims the first free name of `candidate` for `self`: staying put when that is `self`
// already, else renaming there. Answers the winner.
std::expected<fs::path, std::string> rename_to_free_name(const fs::path& self, std::string_view name,
                                                         const std::function<fs::path(std::size_t)>& candidate) {
  return claim_free_name(
      name, candidate, free_for(self),
      [&](const fs::path& target) -> std::expected<void, IoError> {
        if (path_key(target) == path_key(self)) return {};
        return rename_path_case_safe(self, target);
      },
      [&](const IoError& error, const fs::path&) { return io_error_text(error, self); });
}

}  // namespace

std::string io_error_text(const IoError& error, const fs::path& path) { return describe_io_error(error, path); }

std::string other_pages_sentence(std::size_t count, std::string_view verb_phrase) {
  return "this page's folder holds " + std::to_string(count) + (count == 1 ? " other page" : " other pages") +
         ", which would " + std::string(verb_phrase);
}

std::expected<void, IoError> rename_path_case_safe(const fs::path& from, const fs::path& to) {
  // Relative to both folders opened beneath the project: a folder swapped for a link since the
  // gate looked is refused.
  if (!is_case_only_change(from, to)) return rename_beneath(from, to, /*noted=*/true);
  // On a case-folding mount `to` names `from` itself, so a rename that refuses to replace
  // would refuse; the detour frees the name first.
  fs::path temp = sibling_path(
      from, ".wexa-rename-" + std::to_string(::getpid()) + "-" + std::to_string(next_temp_counter()));
  if (auto first = rename_beneath(from, temp, true); !first) return first;
  auto second = rename_beneath(temp, to, true);
  if (!second) (void)rename_beneath(temp, from, true);
  return second;
}

std::size_t count_other_pages(const fs::path& vault, const fs::path& folder, const fs::path& page) {
  std::size_t count = 0;
  const std::string page_key = path_key(page);
  WalkGuard guard;
  // Depth first with the guard on the current path: a folder link back up is not entered.
  std::function<bool(const fs::path&)> walk = [&](const fs::path& dir) -> bool {
    auto id = folder_id(dir);
    if (!id) return false;
    WalkStep step(guard, *id);
    if (!step) return false;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    std::vector<fs::path> subfolders;
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      fs::path child = dir / std::string(name);
      const WalkedKind kind = walked_kind(child, vault);
      if (kind == WalkedKind::folder) {
        subfolders.push_back(std::move(child));
      } else if (kind == WalkedKind::other && is_markdown_path(child) && path_key(child) != page_key &&
                 ++count >= kPageCountStop) {
        break;
      }
    }
    ::closedir(d);
    if (count >= kPageCountStop) return true;
    for (const auto& sub : subfolders)
      if (walk(sub)) return true;
    return false;
  };
  walk(folder);
  return std::min(count, kPageCountStop);
}

Result rename_folder(std::string_view vault, std::string_view path, std::string_view new_name) {
  auto folder = confine_to_vault(fs::path(std::string(vault)), fs::path(std::string(path)));
  if (!folder) return fail(folder.error());
  if (!is_folder(*folder)) return fail("not a folder");
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  if (path_key(*folder) == path_key(*root)) return fail("cannot rename the vault root");

  std::string cleaned = clean_folder_name(new_name);
  if (!is_plain_name(cleaned) || cleaned.find("..") != std::string::npos) return fail("invalid folder name");
  if (!folder->has_parent_path() || folder->parent_path() == *folder) return fail("no parent directory");
  fs::path target = folder->parent_path() / cleaned;
  if (path_key(target) == path_key(*folder)) return json(path_display(*folder));

  std::string taken = "\"" + cleaned + "\" already exists here";
  if (entry_exists(target) && !is_case_only_change(*folder, target)) return fail(taken);
  run_before_claim_hook(target);
  if (auto moved = rename_path_case_safe(*folder, target); !moved) {
    // Another program made the name after the look: the user's choice is refused, not bent.
    if (moved.error().code == EEXIST) return fail(taken);
    return fail(io_error_text(moved.error(), *folder));
  }
  return json(path_display(target));
}

Result rename_note(std::string_view vault, std::string_view path, std::string_view new_slug) {
  auto note = confine_to_vault(fs::path(std::string(vault)), fs::path(std::string(path)));
  if (!note) return fail(note.error());
  if (!is_markdown_path(*note)) return fail("not a markdown file");
  std::string slug = slugify(new_slug);
  std::string stem = stem_text(*note);
  std::string ext = extension_text(*note);
  if (ext.empty()) ext = "md";

  if (!equals_ascii_nocase(stem, "index")) {
    if (!note->has_parent_path()) return fail("no parent directory");
    fs::path dir = note->parent_path();
    auto won = rename_to_free_name(*note, slug, [&](std::size_t n) {
      return dir / (n == 0 ? slug + "." + ext : slug + "-" + std::to_string(n) + "." + ext);
    });
    if (!won) return fail(won.error());
    return json(path_display(*won));
  }

  // An index page takes its address from its folder, so the folder is what gets the name.
  if (equals_ascii_nocase(slug, stem))
    return fail("\"" + stem + "\" cannot be used as a slug: the entry folder would be named after its own index file");
  if (!note->has_parent_path()) return fail("no parent directory");
  fs::path folder = note->parent_path();
  auto root = canonical_path(fs::path(std::string(vault)));
  if (!root) return fail(root.error());
  if (auto canon = canonical_path(folder); canon && path_key(*canon) == path_key(*root))
    return fail("this index page is named by the content folder itself, which cannot be renamed from here");
  if (auto others = count_other_pages(*root, folder, *note); others > 0)
    return fail(other_pages_sentence(others, "move with it. Rename the folder from the file tree if that is what you want"));
  if (!folder.has_parent_path() || folder.parent_path() == folder) return fail("no grandparent directory");
  fs::path parent = folder.parent_path();
  auto won = rename_to_free_name(folder, slug,
                                 [&](std::size_t n) { return parent / (n == 0 ? slug : slug + "-" + std::to_string(n)); });
  if (!won) return fail(won.error());
  if (path_key(*won) == path_key(folder)) return json(path_display(*note));
  return json(path_display(*won / (stem + "." + ext)));
}

}  // namespace wexa
