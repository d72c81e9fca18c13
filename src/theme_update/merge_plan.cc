/*
 * Works out what a theme update would do to a site, without writing to the site. plan_theme_update
 * compares the site, the release and, if known, the release the site was built from, and lists the
 * bytes to write plus the old files to remove or keep. Texts changed on both sides are set aside
 * in a first pass, merged by git in temporary folders on a few threads, and written into their
 * reserved entries afterwards. The text helpers keep line endings from counting as changes and
 * give output the site's own style.
 */
#include "theme_update/merge_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <thread>

#include "git/runner.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "theme_update/package_merge.h"
#include "vault/gate.h"

namespace wexa {
namespace {

// Shared by the merge threads; the atomic increment gives each merge its own number for its folder
// name.
std::atomic<std::uint64_t> merge_counter{0};

// A relative or empty TMPDIR is ignored, since a relative path would depend on the current folder.
std::filesystem::path temp_root() {
  const char* dir = std::getenv("TMPDIR");
  if (dir && *dir == '/') return dir;
  return "/tmp";
}

// A new file in the folder we just made: never through a planted link, never over a file.
bool write_new_file(int dir_fd, const char* name, std::string_view bytes) {
  int fd = ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from done. An interrupted call is
    // simply repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result counts too.
  return ::close(fd) == 0;
}

void append_settings(SettingsReport& report, CarryResult&& carry) {
  for (auto& c : carry.carried) report.carried.push_back(std::move(c));
  for (auto& n : carry.not_carried) report.not_carried.push_back(std::move(n));
  for (auto& b : carry.blocks) report.blocks.push_back(std::move(b));
}

}  // namespace

std::string_view plan_entry_kind_name(PlanEntryKind kind) {
  switch (kind) {
    case PlanEntryKind::Added: return "added";
    case PlanEntryKind::Updated: return "updated";
    case PlanEntryKind::Merged: return "merged";
    case PlanEntryKind::Carried: return "carried";
    case PlanEntryKind::Replaced: return "replaced";
  }
  // Reached only by a value outside the enum.
  return "updated";
}

// Compares the whole path, so docs/yarn.lock is not taken for a yarn.lock at the site root.
bool is_lock_file(std::string_view path) {
  return std::find(kLockFiles.begin(), kLockFiles.end(), path) != kLockFiles.end();
}

// A NUL byte is valid UTF-8, so it needs its own check, made on the first 8000 bytes only. The
// whole content must still be valid UTF-8.
bool looks_like_text(std::string_view bytes) {
  if (bytes.substr(0, 8000).find('\0') != std::string_view::npos) return false;
  return is_valid_utf8(bytes);
}

std::string normalize_line_endings(std::string_view bytes) {
  std::string lossy;
  std::string_view text = bytes;
  // lossy is declared outside this branch because text becomes a view of it and is read until the
  // end.
  if (!is_valid_utf8(bytes)) text = lossy = utf8_lossy(bytes);
  if (text.find("\r\n") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only in front of an LF: "a\r\nb\rc" becomes "a\nb\rc", with the lone CR kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Texts that differ only in CRLF against LF count as equal; anything binary must match byte for
// byte.
bool same_content(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return looks_like_text(a) && looks_like_text(b) && normalize_line_endings(a) == normalize_line_endings(b);
}

bool has_setting_markers(std::string_view text) {
  return text.find("[CONFIG:") != std::string_view::npos || text.find("_START]") != std::string_view::npos;
}

// Expects text with plain LF endings, because an existing CRLF would come out as CR CR LF.
std::string match_line_endings(std::string_view text, bool crlf) {
  if (!crlf) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

PlanEntry release_entry(std::string_view path, std::string_view bytes, PlanEntryKind kind, bool crlf) {
  PlanEntry entry{std::string(path), std::string(bytes), kind};
  // Converts only when the site's file uses CRLF and the release's text has none. Binary content
  // and releases with CRLF of their own pass through unchanged.
  if (crlf && looks_like_text(bytes) && bytes.find("\r\n") == std::string_view::npos)
    entry.bytes = match_line_endings(normalize_line_endings(bytes), true);
  return entry;
}

std::expected<std::filesystem::path, std::string> site_file_path(const std::filesystem::path& root,
                                                                 std::string_view path) {
  auto refused = [&] { return std::unexpected(std::string(path) + " is not a path inside the site."); };
  if (path.empty()) return refused();
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    auto slash = path.find('/', at);
    auto part = path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (!is_plain_name(part)) return refused();
    parts.push_back(part);
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  std::filesystem::path folder = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder /= std::string(parts[i]);
  // A folder link (public -> /home/u/x) would carry writes and removals out of the site.
  auto confined = confine_new_path(root, folder);
  if (!confined) return refused();
  return *confined / std::string(parts.back());
}

// Three-way merge through git. Returns nothing when the folder, the files or the git run fail, and
// also on a conflict, so the caller needs a fallback for all of these.
std::optional<std::string> merge_texts(std::string_view ours, std::string_view base, std::string_view theirs) {
  const std::uint64_t n = merge_counter.fetch_add(1);
  // mkdtemp makes a new folder only we can enter: a name another user of /tmp made first, or
  // a link planted there, is never used.
  std::string name = (temp_root() / ("wexa-merge-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
  const std::filesystem::path folder = name;

  std::optional<std::string> merged;
  // The files are created and deleted through this descriptor, so they stay tied to the folder
  // that was opened even if its path changes.
  int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd >= 0) {
    bool written = write_new_file(dir_fd, "ours", ours) && write_new_file(dir_fd, "base", base) &&
                   write_new_file(dir_fd, "theirs", theirs);
    if (written) {
      // -p prints the result instead of overwriting ours. The exit code is the number of
      // conflicts, so only 0 is a merge without any.
      auto run = run_git(path_display(folder), {"merge-file", "-p", "--quiet", "ours", "base", "theirs"});
      if (run && run->code == 0) merged = utf8_lossy(run->out);
    }
    // Runs after a partial write too; a name that was never created just fails to unlink.
    for (const char* name : {"ours", "base", "theirs"}) ::unlinkat(dir_fd, name, 0);
    ::close(dir_fd);
  }
  // Only our three names live there; anything else found is removed too.
  if (::rmdir(folder.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  return merged;
}

namespace {

// A text changed on both sides, waiting for its merge; its entry is filled in afterwards.
// The texts are views of the maps' bytes unless their line endings or encoding had to change.
struct TextCase {
  // An index and not a pointer, because plan.entries may move its elements as it grows.
  std::size_t entry = 0;
  const std::string* theirs = nullptr;
  std::string_view s, t;
  // Empty when there is no earlier version of the file; such a case is never merged.
  std::optional<std::string_view> b;
  std::string own_s, own_t, own_b;
  bool crlf = false;
  std::optional<std::string> merged;
};

// Returns a view of bytes when nothing has to change, otherwise of storage. Both must outlive the
// view, which is why each TextCase owns its storage.
std::string_view normalized(const std::string& bytes, std::string& storage) {
  if (bytes.find('\r') == std::string::npos && is_valid_utf8(bytes)) return bytes;
  storage = normalize_line_endings(bytes);
  return storage;
}

// Each merge is one git process that mostly waits on the file system: a few at a time.
void run_merges(std::deque<TextCase>& cases) {
  std::vector<TextCase*> todo;
  for (auto& c : cases)
    if (c.b) todo.push_back(&c);
  // With no case or just one, the work runs on the calling thread.
  const std::size_t workers = std::min<std::size_t>(4, todo.size());
  if (workers <= 1) {
    for (auto* c : todo) c->merged = merge_texts(c->s, *c->b, c->t);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w)
    threads.emplace_back([&] {
      // fetch_add hands each index to one worker, so no two threads write the same case and no
      // lock is needed.
      for (std::size_t i; (i = next.fetch_add(1)) < todo.size();)
        todo[i]->merged = merge_texts(todo[i]->s, *todo[i]->b, todo[i]->t);
    });
  for (auto& t : threads) t.join();
}

}  // namespace

MergePlan plan_theme_update(const ReleaseFiles& site, const std::optional<ReleaseFiles>& base,
                            const ReleaseFiles& release) {
  MergePlan plan;
  plan.has_base = base.has_value();
  // With a base, overwriting a file that differs from it discards the user's edits, hence
  // Replaced. Without one, edits cannot be told from age, so it is reported as Updated.
  const auto replaced_or_updated = plan.has_base ? PlanEntryKind::Replaced : PlanEntryKind::Updated;
  std::deque<TextCase> texts;  // stable addresses: the views may point into a case's own texts

  for (const auto& [path, theirs] : release) {
    auto in_site = site.find(path);
    if (in_site == site.end()) {
      plan.entries.push_back({path, theirs, PlanEntryKind::Added});
      continue;
    }
    const std::string& ours = in_site->second;
    if (same_content(ours, theirs)) continue;
    // Stays null both without a base and when the base lacks this path, for instance when user and
    // release each added the same file.
    const std::string* old = nullptr;
    if (base) {
      if (auto b = base->find(path); b != base->end()) old = &b->second;
    }
    const bool crlf = ours.find("\r\n") != std::string::npos;
    const bool ours_text = looks_like_text(ours);
    const bool theirs_text = looks_like_text(theirs);

    // Must come before the general cases: package.json is merged by its content, not line by line.
    // If either side is not text, it falls through to them.
    if (path == "package.json" && ours_text && theirs_text) {
      std::optional<std::string> b;
      if (old) b = normalize_line_endings(*old);
      auto merged = merge_package_json(normalize_line_endings(ours), b ? std::optional<std::string_view>(*b) : std::nullopt,
                                       normalize_line_endings(theirs));
      plan.deps_kept = merged.deps_kept;
      plan.entries.push_back({path, match_line_endings(merged.text, crlf),
                              merged.deps_kept.empty() ? PlanEntryKind::Updated : PlanEntryKind::Carried});
      continue;
    }
    // Lock files take the release's version even when the site's copy was edited, so this check
    // precedes the comparisons with the base.
    if (is_lock_file(path)) {
      plan.entries.push_back(release_entry(path, theirs, PlanEntryKind::Updated, crlf));
      continue;
    }
    // Here the site still has the base version: base v1, site v1 and release v2 gives an update to
    // v2.
    if (old && same_content(ours, *old)) {
      plan.entries.push_back(release_entry(path, theirs, PlanEntryKind::Updated, crlf));
      continue;
    }
    // The reverse case: base v1, site edited and release v1 means the release brings nothing new,
    // so the edit stays and no entry is made.
    if (old && same_content(*old, theirs)) continue;
    if (ours_text && theirs_text && (!old || looks_like_text(*old))) {
      auto& c = texts.emplace_back();
      // Taken before the push_back below, so it is the index of the empty entry that holds this
      // file's place in the order.
      c.entry = plan.entries.size();
      c.theirs = &theirs;
      c.s = normalized(ours, c.own_s);
      c.t = normalized(theirs, c.own_t);
      if (old) c.b = normalized(*old, c.own_b);
      c.crlf = crlf;
      plan.entries.push_back({path, {}, PlanEntryKind::Updated});
      continue;
    }
    // Binary content changed on both sides cannot be merged, so the release's bytes are used.
    plan.entries.push_back(release_entry(path, theirs, replaced_or_updated, crlf));
  }

  run_merges(texts);
  // Only text cases add to the settings report, so taking them in path order keeps its order.
  for (auto& c : texts) {
    PlanEntry& entry = plan.entries[c.entry];
    const auto b_view = c.b;
    if (c.merged) {
      // The merge keeps the user's values already; the carry only reports on them.
      if (has_setting_markers(c.s)) append_settings(plan.settings, carry_settings(c.s, b_view, c.t));
      entry.bytes = match_line_endings(*c.merged, c.crlf);
      entry.kind = PlanEntryKind::Merged;
    } else if (has_setting_markers(c.s)) {
      auto carry = carry_settings(c.s, b_view, c.t);
      // Carried only if a setting really altered the release's text; otherwise the file is a plain
      // update.
      entry.kind = carry.text == c.t ? PlanEntryKind::Updated : PlanEntryKind::Carried;
      entry.bytes = match_line_endings(carry.text, c.crlf);
      // Comes last because carry is moved from here, after its text has been used above.
      append_settings(plan.settings, std::move(carry));
    } else {
      // No merge and no settings to carry: the original release bytes are used, not the normalised
      // view.
      entry = release_entry(entry.path, *c.theirs, replaced_or_updated, c.crlf);
    }
    c.merged.reset();  // the merged text is in the entry now
  }

  if (base) {
    // Looks for files the release no longer has. One still equal to the base is listed for
    // removal, an edited one is kept, and one the user already deleted needs nothing. Without a
    // base, neither list is filled.
    for (const auto& [path, old] : *base) {
      if (release.contains(path)) continue;
      auto in_site = site.find(path);
      if (in_site == site.end()) continue;
      (same_content(in_site->second, old) ? plan.removed : plan.kept).push_back(path);
    }
  }
  return plan;
}

}  // namespace wexa
