#include "vault/notes_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "shell/wire.h"
#include "vault/beneath.h"
#include "vault/front_matter_reader.h"
#include "vault/gate.h"
#include "vault/listing.h"
#include "vault/note_io.h"
#include "vault/scan_memory.h"
#include "vault/tree_walk.h"

namespace wexa {
namespace {

constexpr std::uint64_t kLongestNoteText = 1048576;

std::int64_t mtime_ms(const struct stat& st) {
  if (st.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

}  // namespace

void walk_note_files(const std::filesystem::path& vault, const std::function<void(const NoteFile&)>& visit) {
  walk_vault_tree(vault, vault, "", [&](const TreeFile& f) {
    if (file_kind_of(f.name) != "markdown") return;
    NoteFile note;
    note.path = f.folder / f.name;
    note.rel_path = utf8_lossy(f.rel_prefix + std::string(f.name));
    // The walk's own stat is the entry's unless the entry is a link.
    struct stat st;
    if (f.stat != nullptr && !f.link) note.modified_ms = mtime_ms(*f.stat);
    else if (::fstatat(f.folder_fd, std::string(f.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) note.modified_ms = mtime_ms(st);
    visit(note);
  });
}

namespace {

// A note the walk met, every field of its summary but the front matter.
NoteSummary summary_fields(int folder, const WalkedFile& file) {
  const char* name = file.rel.c_str() + file.name_at;
  const std::filesystem::path path = file.path();
  NoteSummary note;
  note.path = path_display(path);
  note.rel_path = utf8_lossy(file.rel);
  auto slash = note.rel_path.find('/');
  note.folder = slash == std::string::npos ? "" : note.rel_path.substr(0, slash);
  note.name = utf8_lossy(path.stem().native());
  // The walk's own stat is the entry's unless the entry is a link.
  struct stat st;
  if (file.stat && !file.link) note.modified_ms = mtime_ms(*file.stat);
  else if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) note.modified_ms = mtime_ms(st);
  return note;
}

// A note's front matter, read into a buffer each thread keeps; a pipe or device named like a
// note is never read, nor an entry the walk could not stat.
json note_front_matter(int folder, const WalkedFile& file) {
  if (!file.stat || !S_ISREG(file.stat->st_mode)) return json::object();
  thread_local std::string buffer;
  return read_walked_front_matter(folder, file.rel.c_str() + file.name_at, *file.stat, file.link, buffer);
}

ordered_json entry_json(NoteSummary&& note, ordered_json frontmatter) {
  // Six distinct keys in their one order, placed without a search or a regrowth for each.
  ordered_json out = ordered_json::object();
  auto& fields = out.get_ref<ordered_json::object_t&>();
  fields.reserve(6);
  fields.emplace_back("path", std::move(note.path));
  fields.emplace_back("relPath", std::move(note.rel_path));
  fields.emplace_back("folder", std::move(note.folder));
  fields.emplace_back("name", std::move(note.name));
  fields.emplace_back("modifiedMs", note.modified_ms);
  fields.emplace_back("frontmatter", std::move(frontmatter));
  return out;
}

// Every note below `vault` in walk order, each made by `read(folder, file)`. The folders are
// listed on several threads, and each folder's notes are read on them as soon as it is listed,
// each opened by its name in its folder, kept open. Parsing the YAML costs many times the read
// of the head; spread so, the scan of a large vault stays close to the time of the reads alone.
template <class Note>
std::vector<Note> each_note(const std::filesystem::path& vault, const std::function<Note(int, const WalkedFile&)>& read) {
  std::mutex read_mutex;
  std::deque<Note> done;
  std::vector<WalkedFile> files = collect_vault_tree(vault, vault, [&](int folder, const WalkedFile& file) -> std::size_t {
    if (file_kind_of(file.name()) != "markdown") return 0;
    Note note = read(folder, file);
    std::lock_guard lock(read_mutex);
    done.push_back(std::move(note));
    return done.size();
  });
  std::vector<Note> notes;
  notes.reserve(done.size());
  for (const auto& file : files)
    if (file.mark != 0) notes.push_back(std::move(done[file.mark - 1]));
  return notes;
}

// A note of scan_notes: its entry of the answer as JSON text, taken from what the last scan
// kept or made now, and what the next scan may take of it: the entry made now, with the note's
// path below the vault.
struct ScannedNote {
  const RememberedNotes::value_type* reused = nullptr;
  std::shared_ptr<const std::string> made;
  std::string rel;
  std::optional<RememberedNote> fresh;
  const std::string& entry() const { return reused != nullptr ? *reused->second.entry : *made; }
};

// A note's entry, taken from what the last scan made of it when the file is still as it was
// then; else made now, and kept for the next scan once the file has settled. A file that could
// not be read is read again next time, and so is a link, whose own time is in its entry.
ScannedNote scanned_note(int folder, const WalkedFile& file, const RememberedNotes* before) {
  ScannedNote note;
  if (!file.stat || !S_ISREG(file.stat->st_mode)) {
    note.made = std::make_shared<const std::string>(entry_json(summary_fields(folder, file), ordered_json::object()).dump());
    return note;
  }
  if (before != nullptr && !file.link) {
    auto it = before->find(file.rel);
    if (it != before->end() && still_as_read(it->second, *file.stat)) {
      note.reused = &*it;
      return note;
    }
  }
  timespec read_at{};
  ::clock_gettime(CLOCK_REALTIME, &read_at);
  thread_local std::string buffer;
  bool read = false;
  ordered_json frontmatter =
      read_walked_front_matter_ordered(folder, file.rel.c_str() + file.name_at, *file.stat, file.link, buffer, read);
  note.made = std::make_shared<const std::string>(entry_json(summary_fields(folder, file), std::move(frontmatter)).dump());
  if (read && !file.link) note.fresh = remembered_if_settled(*file.stat, read_at, note.made);
  if (note.fresh) note.rel = file.rel;
  return note;
}

}  // namespace

std::vector<NoteSummary> walk_notes(const std::filesystem::path& vault) {
  return each_note<NoteSummary>(vault, [](int folder, const WalkedFile& file) {
    NoteSummary note = summary_fields(folder, file);
    note.frontmatter = note_front_matter(folder, file);
    return note;
  });
}

ordered_json summary_json(const NoteSummary& note) {
  NoteSummary fields{note.path, note.rel_path, note.folder, note.name, note.modified_ms, {}};
  return entry_json(std::move(fields), ordered_json(note.frontmatter));
}

std::expected<ordered_json, std::string> scan_notes(std::string_view vault) {
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  // Each entry is written as its JSON text on the walk's threads, and the answer is those texts
  // joined: a warm scan of thousands of notes copies text it kept instead of building records.
  // What this scan keeps replaces what the last one kept, so a note gone from the vault is let go.
  const std::string key = root->native();
  const auto before = recall_scanned_notes(key);
  auto notes = each_note<ScannedNote>(*root, [&](int folder, const WalkedFile& file) {
    return scanned_note(folder, file, before.get());
  });
  std::size_t reused = 0, fresh = 0, length = 2;
  for (const auto& note : notes) {
    reused += note.reused != nullptr;
    fresh += note.fresh.has_value();
    length += note.entry().size() + 1;
  }
  std::vector<std::uint8_t> text;
  text.reserve(length);
  text.push_back('[');
  for (const auto& note : notes) {
    if (text.size() > 1) text.push_back(',');
    const std::string& entry = note.entry();
    text.insert(text.end(), entry.begin(), entry.end());
  }
  text.push_back(']');
  // When every kept note was taken again and none is new, what is kept is already this scan's.
  if (!before || reused != before->size() || fresh != 0) {
    RememberedNotes kept;
    kept.reserve(reused + fresh);
    for (auto& note : notes) {
      if (note.reused != nullptr) kept.insert(*note.reused);
      else if (note.fresh) kept.emplace(std::move(note.rel), std::move(*note.fresh));
    }
    keep_scanned_notes(key, std::move(kept));
  }
  return encoded_answer(std::move(text));
}

std::string note_text_key(std::string_view rel_path) {
  // Part by part: '/' ranks below every other byte (file names hold no NUL), so a folder's
  // notes stay together and a/z.md comes before a.md.
  std::string key = unicode_lower(rel_path);
  std::replace(key.begin(), key.end(), '/', '\0');
  return key;
}

std::expected<ordered_json, std::string> read_notes(std::string_view vault) {
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  struct Text {
    std::string key;
    ordered_json entry;
  };
  std::vector<Text> texts;
  walk_note_files(*root, [&](const NoteFile& file) {
    struct stat st;
    if (::stat(file.path.c_str(), &st) != 0) return;
    if (static_cast<std::uint64_t>(st.st_size) > kLongestNoteText) return;
    auto text = read_walked_note_text(*root, file.path);
    if (!text) return;
    ordered_json entry = ordered_json::object();
    entry["path"] = path_display(file.path);
    entry["relPath"] = file.rel_path;
    entry["text"] = std::move(*text);
    texts.push_back({note_text_key(file.rel_path), std::move(entry)});
  });
  std::stable_sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.key < b.key; });
  ordered_json out = ordered_json::array();
  for (auto& t : texts) out.push_back(std::move(t.entry));
  return out;
}

}  // namespace wexa
