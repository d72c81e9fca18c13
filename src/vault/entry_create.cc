#include "vault/entry_create.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/file_names.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/entry_names.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa {
namespace fs = std::filesystem;

namespace {

// Titles become file names on every system the vault may be synced to, so the Windows rules
// hold here too: its forbidden characters are dropped and its device names never used.
bool is_forbidden_in_names(UChar32 c) {
  return c < 0x80 && std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_control(UChar32 c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

bool is_device_name(std::string_view name) {
  for (const char* dev : {"CON", "PRN", "AUX", "NUL"})
    if (equals_ascii_nocase(name, dev)) return true;
  return name.size() == 4 &&
         (equals_ascii_nocase(name.substr(0, 3), "COM") || equals_ascii_nocase(name.substr(0, 3), "LPT")) &&
         name[3] >= '1' && name[3] <= '9';
}

std::string trimmed_ascii_lower(std::string_view s) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string system_text(const IoError& error, const fs::path&) { return error.text; }

// The checks create_note_file and recreate_note share: the target, with its folders made.
std::expected<fs::path, std::string> prepare_exact_target(std::string_view vault, std::string_view path) {
  fs::path p{std::string(path)};
  if (!is_markdown_path(p)) return std::unexpected("not a markdown file");
  if (!p.has_filename()) return std::unexpected("that path has no file name");
  if (!p.has_parent_path() || p.parent_path() == p) return std::unexpected("no parent folder");
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  auto parent = confine_new_path(*root, p.parent_path());
  if (!parent) return std::unexpected(parent.error());
  // Made beneath the project, one part under the last: a part swapped for a link is refused.
  auto target = *parent / p.filename();
  if (auto made = open_parent_beneath(target, /*make_missing=*/true); !made)
    return std::unexpected(leads_out(made.error()) ? std::string("path escapes vault")
                                                   : describe_io_error(made.error(), *parent));
  return target;
}

}  // namespace

std::string title_file_name(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  std::string kept;
  bool space_pending = false;
  for (int32_t i = 0; i < n;) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // Control characters go before white space is looked at: a tab or U+0085 joins nothing.
    if (c >= 0 && (is_control(c) || is_forbidden_in_names(c))) continue;
    if (c >= 0 && u_isUWhiteSpace(c)) {
      space_pending = !kept.empty();
      continue;
    }
    if (space_pending) kept.push_back(' ');
    space_pending = false;
    kept.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.pop_back();
  if (kept.empty() || kept == "_" || kept.find_first_not_of('.') == std::string::npos) return "Untitled";
  if (is_device_name(kept)) kept += " 1";
  return kept;
}

bool is_entry_folder(const fs::path& folder, std::string_view index_name) {
  for (const char* ext : {".md", ".mdx", ".markdown"}) {
    struct stat st;
    if (::stat((folder / (std::string(index_name) + ext)).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
  }
  return false;
}

Result create_note_at(const NewNoteRequest& r) {
  auto root = resolve_project_path(r.vault);
  if (!root) return fail(root.error());
  auto joined = join_folder_path(*root, r.folder);
  if (!joined) return fail(joined.error());
  // A folder link inside the vault (say, one committed to a pulled repository) must not carry
  // new entries outside it.
  auto dir = confine_new_path(*root, *joined);
  if (!dir) return fail(dir.error());
  // Made before the checks below, so a refusal leaves the folder in place; made and opened
  // beneath the project, one part under the last, so a part swapped for a link is refused and
  // the note lands in the folder that was checked.
  auto dir_fd = open_folder_beneath(*dir, /*make_missing=*/true);
  if (!dir_fd) return fail(leads_out(dir_fd.error()) ? "path escapes vault" : dir_fd.error().text);

  const bool folder_org = r.file_organization == "folder";
  std::string name = r.keep_name && !folder_org ? title_file_name(r.slug) : slugify(r.slug);
  std::string ext = r.extension && trimmed_ascii_lower(*r.extension) == "mdx" ? "mdx" : "md";
  auto is_free = [](const fs::path& c) { return !entry_exists(c); };

  if (!folder_org) {
    auto candidate = [&](std::size_t i) {
      return *dir / (i == 0 ? name + "." + ext : name + "-" + std::to_string(i) + "." + ext);
    };
    auto made = claim_free_name(
        name, candidate, is_free,
        [&](const fs::path& t) { return create_file_atomic_at(dir_fd->get(), t.filename().native(), t, r.content); },
        system_text);
    if (!made) return fail(made.error());
    return json(path_display(*made));
  }

  const std::string& index = r.index_file_name;
  if (index.empty() || index.find_first_of("/\\") != std::string::npos || index.find("..") != std::string::npos)
    return fail("invalid index file name");
  if (equals_ascii_nocase(name, index))
    return fail("\"" + index + "\" cannot be used as a slug: the entry folder would be named after its own index file");
  if (!r.collection_folder && !r.nest && is_entry_folder(*dir, index)) {
    std::string dname = name_text(*dir);
    if (dname.empty()) dname = "that folder";
    return fail(dname + " is already an entry, not a folder of entries. Create this note in the collection folder instead.");
  }
  auto candidate = [&](std::size_t i) { return *dir / (i == 0 ? name : name + "-" + std::to_string(i)); };
  // mkdir reserves the entry folder: a parallel call meeting EEXIST takes the next name.
  auto make_one_folder = [&](const fs::path& c) -> std::expected<void, IoError> {
    if (::mkdirat(dir_fd->get(), c.filename().c_str(), 0777) != 0) return std::unexpected(io_error_from(errno));
    return {};
  };
  auto folder = claim_free_name(name, candidate, is_free, make_one_folder, system_text);
  if (!folder) return fail(folder.error());
  fs::path file = *folder / (index + "." + ext);
  auto written = [&]() -> std::expected<void, IoError> {
    int entry = ::openat(dir_fd->get(), folder->filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) return std::unexpected(io_error_from(errno));
    UniqueFd entry_fd(entry);
    return create_file_atomic_at(entry_fd.get(), file.filename().native(), file, r.content);
  }();
  if (!written) {
    // The folder was ours and is still empty.
    ::unlinkat(dir_fd->get(), folder->filename().c_str(), AT_REMOVEDIR);
    return fail(written.error().text);
  }
  return json(path_display(file));
}

Result create_note_file(std::string_view vault, std::string_view path, std::string_view content) {
  if (auto refused = refuse_unopenable_note(content)) return fail(*refused);
  auto target = prepare_exact_target(vault, path);
  if (!target) return fail(target.error());
  auto made = create_beneath(*target, content, WriteOptions{.record = false});
  if (!made) {
    if (made.error().code == EEXIST) return fail(path_display(*target) + " already exists");
    if (leads_out(made.error())) return fail("path escapes vault");
    return fail(describe_io_error(made.error(), *target));
  }
  return json(nullptr);
}

Result recreate_note(std::string_view vault, std::string_view path, std::string_view content) {
  if (auto refused = refuse_unopenable_note(content)) return fail(*refused);
  auto target = prepare_exact_target(vault, path);
  if (!target) return fail(target.error());
  // Made only while nothing holds the name: a note that appeared since the caller saw it gone
  // is never written over.
  if (auto made = create_beneath(*target, content); !made) {
    if (made.error().code == EEXIST) return fail(path_display(*target) + " already exists");
    return fail(leads_out(made.error()) ? "path escapes vault" : describe_io_error(made.error(), *target));
  }
  return json(nullptr);
}

}  // namespace wexa
