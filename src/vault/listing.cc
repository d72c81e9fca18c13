/*
 * Turns a folder into nested JSON for the page, after deciding whether that folder may be read.
 * list_vault may replace the open project when a granted folder lies outside it, while
 * list_project_folder goes through the gate and leaves the record alone. Both end in
 * build_vault_tree, which opens the top folder and hands its descriptor to the recursive walk. One
 * WalkGuard is shared by the whole walk and decides before each descent whether the folder may be
 * entered.
 */
#include "vault/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/path_keys.h"
#include "vault/gate.h"
#include "vault/grants.h"
#include "vault/temp_sweep.h"
#include "vault/walk_guard.h"

namespace wexa {
namespace {

using namespace std::string_view_literals;

constexpr std::array kAlwaysSkipped = {"node_modules"sv, ".git"sv, ".obsidian"sv, "dist"sv, "target"sv};
constexpr std::array kSkippedFolders = {"node_modules"sv, "dist"sv,  "target"sv,   ".git"sv,    ".astro"sv,
                                        ".vscode"sv,      ".idea"sv, ".netlify"sv, ".vercel"sv, ".wrangler"sv};
constexpr std::array kAstroConfigs = {"astro.config.mjs"sv, "astro.config.ts"sv,  "astro.config.js"sv,
                                      "astro.config.mts"sv, "astro.config.cjs"sv, "astro.config.cts"sv};

constexpr const char* kNotPicked = "Wexa can only open a folder you picked. Choose it with Open folder first.";

// Entries in these extension lists are lower case and have no dot. file_kind_of lower-cases only
// the file's extension and then compares exactly, so an entry with a capital would never match.
constexpr std::array kMarkdown = {"md"sv, "mdx"sv, "markdown"sv};
constexpr std::array kImage = {"avif"sv, "bmp"sv, "gif"sv, "jpeg"sv, "jpg"sv, "png"sv, "svg"sv, "webp"sv};
// 3gp counts as audio: phones record voice memos in it.
constexpr std::array kAudio = {"flac"sv, "m4a"sv, "mp3"sv, "ogg"sv, "oga"sv, "opus"sv, "wav"sv, "3gp"sv};
constexpr std::array kVideo = {"mkv"sv, "mov"sv, "mp4"sv, "ogv"sv, "webm"sv};
constexpr std::array kPdf = {"pdf"sv};
// "env" matches prod.env but not .env, whose only dot comes first and which is therefore "other".
constexpr std::array kText = {"json"sv, "yaml"sv,  "yml"sv, "toml"sv, "xml"sv,   "txt"sv,  "csv"sv,   "log"sv,  "ini"sv,
                              "env"sv,  "ts"sv,    "mts"sv, "cts"sv,  "js"sv,    "mjs"sv,  "cjs"sv,   "jsx"sv,  "tsx"sv,
                              "css"sv,  "scss"sv,  "html"sv, "htm"sv, "astro"sv, "svelte"sv, "vue"sv, "base"sv, "canvas"sv};

struct KindRow {
  std::string_view kind;
  std::span<const std::string_view> extensions;
};

// The first matching row wins. No extension stands in two rows now, so the order matters only if
// one is added twice.
constexpr std::array<KindRow, 6> kKinds = {{
    {"markdown", kMarkdown},
    {"image", kImage},
    {"audio", kAudio},
    {"video", kVideo},
    {"pdf", kPdf},
    {"text", kText},
}};

// Changes A to Z only and ignores the locale, so the bytes of non-ASCII UTF-8 letters stay as they
// are.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

template <std::size_t N>
bool in_list_ci(std::string_view name, const std::array<std::string_view, N>& list) {
  for (auto n : list)
    if (equals_ascii_ci(name, n)) return true;
  return false;
}

// Takes HOME only when it is an absolute path, otherwise the password database entry of the
// current user. The result is empty when neither gives an absolute path.
std::optional<std::filesystem::path> home_folder() {
  std::string home;
  if (const char* v = std::getenv("HOME"); v != nullptr && *v == '/') {
    home = v;
  } else {
    struct passwd pw;
    struct passwd* found = nullptr;
    // pw_dir points into this buffer, so the text is copied to `home` before the block ends.
    std::array<char, 4096> buf;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.empty()) return std::nullopt;
  // find_astro_root compares this with the parents of a canonical folder. A home reached through a
  // link would not match them unless it were resolved too.
  if (auto real = canonical_path(home)) return *real;
  return std::filesystem::path(home).lexically_normal();
}

// Milliseconds since 1970, cut and not rounded: 2 s and 345,678,901 ns give 2345. Earlier times
// give 0.
std::int64_t to_ms(const struct statx_timestamp& t) {
  if (t.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// statx for the birth time; a kernel without it still gives type and modified time.
bool stat_entry(int dfd, const char* name, struct statx& sx) {
  if (::statx(dfd, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx) == 0) return true;
  // Only a missing system call leads to the fallback; other errors concern the entry itself, such
  // as a link whose target is gone.
  if (errno != ENOSYS) return false;
  struct stat st;
  if (::fstatat(dfd, name, &st, 0) != 0) return false;
  sx = {};
  // The birth-time bit stays unset, which makes walk use the modified time as the created time.
  sx.stx_mask = STATX_TYPE | STATX_MTIME;
  sx.stx_mode = static_cast<std::uint16_t>(st.st_mode);
  sx.stx_mtime.tv_sec = st.st_mtim.tv_sec;
  sx.stx_mtime.tv_nsec = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  return true;
}

// A folder that already ends in a slash gets no second one: "/" and "srv" give "/srv", while
// "/srv" and "a.md" give "/srv/a.md".
std::string join_display(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Walks the open folder `fd` (taken over and closed here).
ordered_json walk(int fd, const std::string& display, bool include_hidden, WalkGuard& guard) {
  ordered_json out = ordered_json::array();
  // On success the stream owns `fd` and closedir closes it; on failure it is still ours to close.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return out;
  }
  const int dfd = ::dirfd(dir);
  while (const dirent* d = ::readdir(dir)) {
    // Valid until the next readdir on this stream. The recursion below reads from a stream of its
    // own, so the name survives it.
    const char* raw = d->d_name;
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
    std::string_view name = raw;
    struct statx sx;
    // Links are followed: a link to a folder lists as a folder, with the target's times.
    const bool readable = stat_entry(dfd, raw, sx);
    // An entry that cannot be read, such as a dangling link, is still listed: it counts as a file
    // and both its times are 0.
    const bool is_dir = readable && (sx.stx_mask & STATX_TYPE) && S_ISDIR(sx.stx_mode);
    if (is_dir) {
      if (is_skipped_folder(name, include_hidden)) continue;
    } else {
      if (!include_hidden && name.starts_with('.')) continue;
      if (in_list_ci(name, kAlwaysSkipped)) continue;
    }
    std::int64_t modified = 0, created = 0;
    if (readable) {
      modified = (sx.stx_mask & STATX_MTIME) ? to_ms(sx.stx_mtime) : 0;
      // The birth time replaces this only when the file system reports one that is not before
      // 1970.
      created = modified;
      if ((sx.stx_mask & STATX_BTIME) && sx.stx_btime.tv_sec >= 0) created = to_ms(sx.stx_btime);
    }
    // The shown form goes only into the JSON. System calls keep using `raw`, since a name altered
    // for display would no longer find the entry.
    std::string shown = path_display(std::filesystem::path(raw));
    std::string path = join_display(display, shown);
    ordered_json entry = ordered_json::object();
    entry["name"] = shown;
    entry["path"] = path;
    entry["isDir"] = is_dir;
    if (!is_dir) entry["kind"] = file_kind_of(name);
    entry["modifiedMs"] = modified;
    entry["createdMs"] = created;
    if (is_dir) {
      ordered_json children = ordered_json::array();
      // Opened relative to the parent's descriptor, so no full path is looked up again.
      // O_DIRECTORY makes the call fail if the entry stopped being a folder after the stat; it is
      // then listed with empty children.
      int child = ::openat(dfd, raw, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (child >= 0) {
        // The id is taken from the open descriptor, so the guard judges the very folder that will
        // be walked.
        auto id = folder_id(child);
        if (id) {
          // `step` lives to the end of the whole if statement, so it covers the recursive walk. A
          // refusal that is not due to the bound leaves the children empty without a mark.
          if (WalkStep step(guard, *id); step) {
            children = walk(child, path, include_hidden, guard);
            // walk has already closed the descriptor. Closing the number again could hit another
            // file that has since been given it.
            child = -1;
          } else if (guard.at_bound()) {
            // Listed, but not what it holds: the page says that such folders are not shown.
            entry["pastBound"] = true;
          }
        }
        // Reached with an open descriptor when the id could not be read or the guard refused the
        // folder.
        if (child >= 0) ::close(child);
      }
      entry["children"] = std::move(children);
    }
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  return out;
}

}  // namespace

std::string_view file_kind_of(std::string_view name) {
  auto dot = name.rfind('.');
  // Only the last dot counts: Photo.JPG is an image and notes.md.bak is "other". A name ending in
  // a dot has an empty extension, which matches no row.
  if (dot == std::string_view::npos || dot == 0) return "other";
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = ascii_lower(c);
  for (const auto& row : kKinds)
    for (auto e : row.extensions)
      if (e == ext) return row.kind;
  return "other";
}

std::span<const std::string_view> always_skipped_names() { return kAlwaysSkipped; }
std::span<const std::string_view> skipped_folder_names() { return kSkippedFolders; }
std::span<const std::string_view> astro_config_names() { return kAstroConfigs; }

bool is_skipped_folder(std::string_view name, bool include_hidden) {
  // Tested before include_hidden, so showing hidden entries brings back .astro but never .git or
  // Dist.
  if (in_list_ci(name, kAlwaysSkipped)) return true;
  if (include_hidden) return false;
  if (name.starts_with('.')) return true;
  return in_list_ci(name, kSkippedFolders);
}

std::optional<std::filesystem::path> find_astro_root(const std::filesystem::path& folder) {
  const auto home = home_folder();
  std::filesystem::path dir = folder;
  // Level 0 is `folder` itself and levels 1 to 5 are its parents. With home /home/u, a start at
  // /home/u/site/src/content tries content, src and site, then stops at /home/u.
  for (int level = 0; level < 6; ++level) {
    if (level > 0) {
      auto parent = dir.parent_path();
      if (parent.empty() || parent == dir) break;
      dir = std::move(parent);
      // The argument order matters: this asks whether home is `dir` or lies below it, which is
      // true for the home folder and everything above it. Swapped, it would stop at every folder
      // inside home.
      if (dir == "/" || (home && is_same_or_under(*home, dir))) break;
    }
    for (auto name : kAstroConfigs) {
      struct stat st;
      if (::stat((dir / name).c_str(), &st) == 0) return dir;
    }
  }
  return std::nullopt;
}

ordered_json build_vault_tree(const std::filesystem::path& folder, bool include_hidden) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ordered_json::array();
  WalkGuard guard;
  auto id = folder_id(fd);
  if (!id) {
    ::close(fd);
    return ordered_json::array();
  }
  // Enters the top folder in the guard before the walk, so a link leading back to it is
  // recognised. It must be a named variable: a temporary would end before walk starts.
  WalkStep root(guard, *id);
  return walk(fd, path_display(folder), include_hidden, guard);
}

std::expected<ordered_json, std::string> list_vault(std::string_view path, bool include_hidden) {
  auto canonical = canonical_path(std::filesystem::path(path));
  if (!canonical) return std::unexpected(canonical.error());
  struct stat st;
  if (::stat(canonical->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(std::string("not a folder"));
  // A folder already inside the open project is only listed. Opening it would narrow the project
  // to that subfolder.
  if (!in_open_project(*canonical)) {
    // The grants lock and the open-project lock are never held together: the check returns
    // before the Astro folder is looked for and the record is replaced.
    if (!is_granted_folder(path_key(*canonical))) return std::unexpected(std::string(kNotPicked));
    set_open_project(*canonical, find_astro_root(*canonical));
    // A save killed halfway left its temp file; once its writer is gone nothing else removes it.
    sweep_stale_temp_files(*canonical);
  }
  return build_vault_tree(*canonical, include_hidden);
}

std::expected<ordered_json, std::string> list_project_folder(std::string_view path, bool include_hidden) {
  // Resolves and checks in one step and does not look at grants, so a granted folder outside the
  // open project is refused here although list_vault would open it.
  auto canonical = resolve_project_path(path);
  if (!canonical) return std::unexpected(canonical.error());
  struct stat st;
  if (::stat(canonical->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(std::string("not a folder"));
  return build_vault_tree(*canonical, include_hidden);
}

}  // namespace wexa
