#include "links/rewrite_links.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "links/link_tokens.h"
#include "links/note_index.h"
#include "links/page_addresses.h"
#include "shell/rewrite_report.h"
#include "vault/vault_files.h"
#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/parallel.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/front_matter_reader.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/note_io.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLargestNote = 1048576;

struct Edit {
  std::size_t start;
  std::size_t end;
  std::string text;
};

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view seg = path.substr(0, slash);
    if (!seg.empty()) out.push_back(seg);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

std::string_view last_segment(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string_view folder_of(std::string_view rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash);
}

std::string_view trim_slashes(std::string_view s) {
  while (s.starts_with('/')) s.remove_prefix(1);
  while (s.ends_with('/')) s.remove_suffix(1);
  return s;
}

// A slug that is set fixes the page's address, so links by address stay right after a move.
bool slug_is_set(const json& front_matter) {
  auto it = front_matter.find("slug");
  if (it == front_matter.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) return !trim_white_space(it->get_ref<const std::string&>()).empty();
  return true;
}

// One note's move as the rewrite reads it. The site's own addresses of the page, where the UI
// learned them, stand in for the one read from its path below the vault.
struct Move {
  std::string old_path, new_path, old_key, old_address, new_name, new_stem;
  bool fixed_address;
  std::vector<PageMove> pages;  // learned: old address key -> new address; none: the path rule

  // The new address of a learned old address key, or none.
  const std::string* new_address_of(const std::string& key) const {
    for (const auto& p : pages)
      if (p.old_address == key) return &p.new_address;
    return nullptr;
  }
};

Move make_move(const NoteMove& move, std::string old_path, std::string new_path, bool fixed_address) {
  Move m{.old_path = std::move(old_path), .new_path = std::move(new_path), .fixed_address = fixed_address};
  m.old_key = unicode_lower(m.old_path);
  for (const auto& p : move.pages)
    if (!p.old_address.empty()) m.pages.push_back({page_address_key(p.old_address), p.new_address});
  if (m.pages.empty()) m.old_address = note_url_path(m.old_path, false);
  const std::string_view name = last_segment(m.new_path);
  m.new_name = std::string(name);
  m.new_stem = std::string(file_stem(name));
  return m;
}

// Rewrites the references to any of several moved notes in one reading of each note. A link
// goes with the first move, in the order given, that rewrites it: the answer writing the moves
// one after another would give, since a rewritten link points into the new place, where no
// other move starts.
class Rewriter {
 public:
  explicit Rewriter(std::vector<Move> moves) : moves_(std::move(moves)) {
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      by_key_[moves_[i].old_key].push_back(i);
      if (moves_[i].pages.empty()) by_address_[moves_[i].old_address].push_back(i);
      for (const auto& p : moves_[i].pages) by_page_[p.old_address].push_back(i);
    }
  }

  // The edits of one note's text, in collection order.
  std::vector<Edit> collect(const NoteIndex& index, std::string_view folder, std::string_view text) const {
    std::vector<Edit> edits;
    LineWalk walk(text);
    NoteLine line;
    bool in_fence = false;
    if (walk.next(line)) {
      std::string_view first = line.text;
      while (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
      if (first == "---") {
        while (walk.next(line)) {
          if (line.text == "---" || line.text == "...") break;
          front_matter_line(folder, line, edits);
        }
        if (!walk.next(line)) return edits;
      }
      do {
        if (is_fence_line(line.text)) {
          in_fence = !in_fence;
          continue;
        }
        if (in_fence) continue;
        body_line(index, folder, line, edits);
      } while (walk.next(line));
    }
    return edits;
  }

 private:
  using Lookup = std::unordered_map<std::string, std::vector<std::size_t>>;

  static void add(std::vector<std::size_t>& out, const Lookup& lookup, const std::string& key) {
    if (auto it = lookup.find(key); it != lookup.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  }

  static void in_order(std::vector<std::size_t>& moves) {
    std::sort(moves.begin(), moves.end());
    moves.erase(std::unique(moves.begin(), moves.end()), moves.end());
  }

  // The moves whose old path a lower-cased candidate names, with or without a note extension.
  void note_moves(std::vector<std::size_t>& out, const std::string& lower) const {
    add(out, by_key_, lower);
    if (last_segment(lower).find('.') != std::string_view::npos) return;
    for (const char* ext : {".md", ".mdx", ".markdown"}) add(out, by_key_, lower + ext);
  }

  static bool refers_to_note(const Move& m, const std::string& lower) {
    if (lower == m.old_key) return true;
    if (last_segment(lower).find('.') != std::string_view::npos) return false;
    for (const char* ext : {".md", ".mdx", ".markdown"})
      if (lower + ext == m.old_key) return true;
    return false;
  }

  static std::optional<std::string> lowered(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    return unicode_lower(*path);
  }

  std::optional<std::string> rewrite_path_value(std::string_view value, std::string_view folder) const {
    const std::string_view v = trim_white_space(value);
    // A site address in an attribute or a front-matter value names a page as a Markdown link does.
    if (v.starts_with('/') && !v.starts_with("//")) return rewrite_target(folder, v);
    if (v.empty() || v.starts_with('/') || v.starts_with('#') || v.find("://") != std::string_view::npos ||
        v.starts_with("mailto:") || v.starts_with('['))
      return std::nullopt;
    const std::size_t cut = std::min(v.find('?'), v.find('#'));
    const std::string_view path = v.substr(0, cut);
    const std::string_view suffix = cut == std::string_view::npos ? std::string_view() : v.substr(cut);
    const std::string d = percent_decode(path);
    if (last_segment(d).find('.') == std::string_view::npos) return std::nullopt;
    const bool dotted = path.starts_with("./") || path.starts_with("../");
    const auto joined = lowered(join_vault_path(folder, d));
    const auto from_root = dotted ? std::nullopt : lowered(join_vault_path("", d));
    std::vector<std::size_t> candidates;
    if (joined) add(candidates, by_key_, *joined);
    if (from_root) add(candidates, by_key_, *from_root);
    in_order(candidates);
    for (const std::size_t i : candidates) {
      const Move& m = moves_[i];
      std::string r;
      if (joined == m.old_key) r = relative_link(folder, m.new_path);
      else if (from_root == m.old_key) r = relative_link("", m.new_path);
      else continue;
      if (path.starts_with("./") && !r.starts_with("../")) r = "./" + r;
      return r + std::string(suffix);
    }
    return std::nullopt;
  }

  void front_matter_line(std::string_view folder, const NoteLine& line, std::vector<Edit>& edits) const {
    const std::string_view text = line.text;
    std::size_t value_at;
    const std::string_view lead = trim_white_space_start(text);
    if (lead.starts_with("- ")) {
      value_at = static_cast<std::size_t>(lead.data() - text.data()) + 2;
    } else {
      const std::size_t colon = text.find(": ");
      if (colon == std::string_view::npos) return;
      const std::string_view key = trim_white_space(text.substr(0, colon));
      if (key.empty() || key.starts_with('#') || (key.find(' ') != std::string_view::npos && !key.starts_with('"')))
        return;
      value_at = colon + 2;
    }
    std::string_view value = trim_white_space(text.substr(value_at));
    if (value.empty()) return;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (auto r = rewrite_path_value(value, folder)) {
      const std::size_t start = line.offset + static_cast<std::size_t>(value.data() - text.data());
      edits.push_back({start, start + value.size(), *r});
    }
  }

  void attribute_values(std::string_view folder, const NoteLine& line, std::vector<Edit>& edits) const {
    for (const auto& span : find_attribute_values(line.text))
      if (auto r = rewrite_path_value(line.text.substr(span.start, span.end - span.start), folder))
        edits.push_back({line.offset + span.start, line.offset + span.end, *r});
  }

  // What a link target (a Markdown destination, or a site address in a value) becomes, with its
  // fragment; none when it does not name a moved file.
  std::optional<std::string> rewrite_target(std::string_view folder, std::string_view t) const {
    if (is_non_note_target(t)) return std::nullopt;
    const std::size_t hash = t.find('#');
    const std::string_view path = t.substr(0, hash);
    const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : t.substr(hash);
    const std::string d = percent_decode(path);
    const auto joined = lowered(join_vault_path(folder, d));
    if (!joined) return std::nullopt;
    const bool site = path.starts_with('/');
    const std::string address = site ? "/" + unicode_lower(trim_slashes(d)) : std::string();
    const std::string page = site ? page_address_key(path) : std::string();
    // A query stays with the address, as the fragment does.
    const std::string_view query = path.substr(std::min(path.find('?'), path.size()));
    const std::string_view written = path.substr(0, path.size() - query.size());
    // A link that leaves the note's folder by ./ or ../ was written relative to it; any other
    // may have been written from the vault's root.
    const bool from_root_too = !(path.starts_with("./") || path.starts_with("../") || site || folder.empty());
    const auto from_root = from_root_too ? lowered(join_vault_path("", d)) : std::nullopt;
    std::vector<std::size_t> candidates;
    if (site) add(candidates, by_address_, address);
    if (site) add(candidates, by_page_, page);
    note_moves(candidates, *joined);
    if (from_root) note_moves(candidates, *from_root);
    in_order(candidates);
    for (const std::size_t i : candidates) {
      const Move& m = moves_[i];
      std::string replacement;
      const std::string* learned = site ? m.new_address_of(page) : nullptr;
      if (learned) {
        if (m.fixed_address || learned->empty()) continue;
        replacement = site_address_text(*learned, written.ends_with('/')) + std::string(query);
      } else if (site && m.pages.empty() && address == m.old_address) {
        if (m.fixed_address) continue;
        replacement = note_url_path(m.new_path, path.ends_with('/'));
      } else if (refers_to_note(m, *joined)) {
        // A root path written as a file path stays one: the page address would drop the extension.
        replacement = site ? "/" + relative_link("", m.new_path) : relative_link(folder, m.new_path);
      } else if (from_root && refers_to_note(m, *from_root)) {
        replacement = relative_link("", m.new_path);
      } else {
        continue;
      }
      return replacement + std::string(fragment);
    }
    return std::nullopt;
  }

  void markdown_links(std::string_view folder, const NoteLine& line, std::vector<Edit>& edits) const {
    for (const auto& span : find_markdown_link_targets(line.text))
      if (auto r = rewrite_target(folder, line.text.substr(span.start, span.end - span.start)))
        edits.push_back({line.offset + span.start, line.offset + span.end, *r});
  }

  void wiki_links(const NoteIndex& index, const NoteLine& line, std::vector<Edit>& edits) const {
    for (const auto& span : find_wikilinks(line.text)) {
      const std::string_view raw = line.text.substr(span.start, span.end - span.start);
      const std::string_view t = trim_white_space(raw);
      const std::size_t slash = t.rfind('/');
      const std::string_view name = trim_white_space(t.substr(slash + 1));
      if (name.empty()) continue;
      // Resolved as the scan resolves it, so a link naming a folder finds that file first.
      std::optional<std::string> target;
      if (slash != std::string_view::npos) {
        std::string_view path = t;
        while (path.starts_with('/')) path.remove_prefix(1);
        target = resolve_note_path(index, path);
      }
      if (!target) target = resolve_by_name(index, name);
      if (!target) continue;
      const auto found = by_key_.find(unicode_lower(*target));
      if (found == by_key_.end()) continue;
      const Move& m = moves_[found->second.front()];
      std::string replacement = name.find('.') != std::string_view::npos ? m.new_name : m.new_stem;
      // A folder written in the link follows the file, so the link still names it.
      if (slash != std::string_view::npos) {
        const std::string_view new_folder = folder_of(m.new_path);
        if (!new_folder.empty()) replacement = std::string(new_folder) + "/" + replacement;
      }
      const std::size_t lead = static_cast<std::size_t>(t.data() - raw.data());
      const std::size_t trail = raw.size() - lead - t.size();
      edits.push_back({line.offset + span.start, line.offset + span.end,
                       std::string(raw.substr(0, lead)) + replacement + std::string(raw.substr(raw.size() - trail))});
    }
  }

  void body_line(const NoteIndex& index, std::string_view folder, const NoteLine& line, std::vector<Edit>& edits) const {
    attribute_values(folder, line, edits);
    markdown_links(folder, line, edits);
    wiki_links(index, line, edits);
  }

  std::vector<Move> moves_;
  Lookup by_key_;      // old key -> moves, in order
  Lookup by_address_;  // old address from the path -> moves, in order
  Lookup by_page_;     // learned old address key -> moves, in order
};

std::string apply_edits(std::string_view text, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.start != b.start ? a.start < b.start : a.end < b.end; });
  std::string out;
  out.reserve(text.size());
  std::size_t cursor = 0;
  for (const auto& e : edits) {
    // An edit overlapping one already applied is dropped: the first collected wins.
    if (e.end > text.size() || e.start < cursor || e.end < e.start) continue;
    out.append(text.substr(cursor, e.start - cursor));
    out += e.text;
    cursor = e.end;
  }
  out.append(text.substr(cursor));
  return out;
}

}  // namespace

std::string url_segment(std::string_view segment) {
  std::string out;
  for (std::size_t i = 0; i < segment.size();) {
    const auto cp = code_point_at(segment, i);
    const int c = cp.value;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        (c >= 0x80 && (is_alphabetic(c) || is_numeric(c))))
      out.append(segment.substr(i, cp.next - i));
    else if (c == ' ')
      out += '-';
    i = cp.next;
  }
  return out;
}

std::string note_url_path(std::string_view path, bool trailing_slash) {
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot != 0 && path.find('/', dot) == std::string_view::npos)
    path = path.substr(0, dot);
  std::string joined;
  for (const auto seg : segments(path)) {
    if (!joined.empty()) joined += '/';
    joined += url_segment(unicode_lower(seg));
  }
  // Segments that cleaned to nothing keep their place; only empty ones in the text are dropped.
  if (joined.size() >= 6 && joined.ends_with("/index")) joined.resize(joined.size() - 6);
  std::string out = "/" + joined;
  if (trailing_slash) out += '/';
  return out;
}

std::string relative_link(std::string_view from, std::string_view to) {
  const auto a = segments(from);
  const auto b = segments(to);
  std::size_t common = 0;
  while (common < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < a.size(); ++i) out += out.empty() ? ".." : "/..";
  for (std::size_t i = common; i < b.size(); ++i) {
    if (!out.empty()) out += '/';
    out += b[i];
  }
  std::string encoded;
  for (char c : out) encoded += c == ' ' ? std::string("%20") : std::string(1, c);
  return encoded;
}

namespace {

// The front matter of a moved note at its new path, read only where the note really lies in
// the vault, opened beneath it: a link leading out never lends it a slug.
json moved_note_front_matter(const fs::path& root, const std::string& new_path) {
  auto real = canonical_path(root / new_path);
  if (!real || !is_same_or_under(*real, root)) return json::object();
  auto fd = open_beneath(*real, O_RDONLY | O_NONBLOCK);
  if (!fd) return json::object();
  return read_front_matter(fd->get());
}

// A note path of the vault: no part climbs out of it.
bool climbs_out(std::string_view rel) {
  for (std::size_t start = 0; start <= rel.size();) {
    std::size_t slash = rel.find('/', start);
    if (slash == std::string_view::npos) slash = rel.size();
    if (rel.substr(start, slash - start) == "..") return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

NoteRewrite link_rewrite_for_moves(const fs::path& root, std::vector<std::string>& files,
                                   const std::vector<NoteMove>& moves) {
  std::unordered_set<std::string> listed;
  for (const auto& f : files) listed.insert(unicode_lower(f));
  std::vector<Move> prepared;
  prepared.reserve(moves.size());
  for (const auto& move : moves) {
    std::string old_path = normalize_rel_path(move.old_rel);
    std::string new_path = normalize_rel_path(move.new_rel);
    // Links written to a moved file must still resolve to its old path.
    if (listed.insert(unicode_lower(old_path)).second) files.push_back(old_path);
    const bool fixed = slug_is_set(moved_note_front_matter(root, new_path));
    prepared.push_back(make_move(move, std::move(old_path), std::move(new_path), fixed));
  }
  auto index = std::make_shared<const NoteIndex>(build_note_index(files));
  auto rewriter = std::make_shared<const Rewriter>(std::move(prepared));
  return [index, rewriter](std::string_view rel, std::string_view text) -> std::optional<std::string> {
    auto edits = rewriter->collect(*index, folder_of(rel), text);
    if (edits.empty()) return std::nullopt;
    std::string rewritten = apply_edits(text, std::move(edits));
    if (rewritten == text) return std::nullopt;
    return rewritten;
  };
}

NoteRewrite link_rewrite_for_move(const fs::path& root, std::vector<std::string>& files, std::string_view old_rel,
                                  std::string_view new_rel) {
  return link_rewrite_for_moves(root, files, {{std::string(old_rel), std::string(new_rel)}});
}

namespace {

// One listed file as the update reads it, before any of its writes.
struct ReadNote {
  bool note = false;     // a note the walk could stat
  bool skipped = false;  // too large, leading out of the vault, or unreadable
  fs::path read_from;    // the real file its text comes from
  fs::path write_to;     // where its write lands: its real folder and its own name, so a link there is replaced
  std::optional<std::string> rewritten;
  std::string text;  // what `rewritten` was made from
};

ReadNote read_note(const fs::path& root, const std::string& rel, const NoteRewrite& rewrite) {
  ReadNote out;
  if (!is_markdown_path(rel)) return out;
  const fs::path full = root / rel;
  struct stat st;
  if (::stat(full.c_str(), &st) != 0) return out;
  out.note = true;
  if (static_cast<std::uint64_t>(st.st_size) > kLargestNote) {
    out.skipped = true;
    return out;
  }
  // A note reached through a folder link that leads out of the vault is not the vault's to change.
  auto canonical = canonical_path(full);
  auto folder = canonical_path(full.parent_path());
  if (!canonical || !is_same_or_under(*canonical, root) || !folder) {
    out.skipped = true;
    return out;
  }
  out.read_from = std::move(*canonical);
  out.write_to = *folder / full.filename();
  // Read by its real path beneath the project: a folder swapped for a link since the look reads nothing outside.
  auto text = read_note_text_beneath(out.read_from);
  if (!text) {
    out.skipped = true;
    return out;
  }
  out.rewritten = rewrite(rel, *text);
  if (out.rewritten) out.text = std::move(*text);
  return out;
}

}  // namespace

namespace {

// Rewrites the vault's notes for the moves, all in one pass.
Result rewrite_for_moves(const fs::path& root, const std::vector<NoteMove>& moves) {
  std::vector<std::string> too_deep;  // folders the walk does not reach, named among the skipped
  std::vector<std::string> files = list_vault_files(root, &too_deep);
  const NoteRewrite rewrite = link_rewrite_for_moves(root, files, moves);

  // The notes are read and rewritten on several threads, then written in walk order in batches,
  // with the answers writing them one after another would give: a note whose file an earlier
  // write changed is read again first. A note that is a link has its link replaced by the new
  // text, as a write by its path does; the file it led to counts as changed too, so a link to
  // that link, which led there when it was read, is read again.
  // A note saved since it was read is left as saved by its batch: it is read and rewritten
  // again, and one that keeps changing under the update is named among the skipped.
  std::vector<ReadNote> notes(files.size());
  for_each_index(files.size(), [&](std::size_t i) { notes[i] = read_note(root, files[i], rewrite); });
  enum class Fate : char { Untouched, Changed, Skipped };
  std::vector<Fate> fates(files.size(), Fate::Untouched);
  auto report_now = [&] {
    RewriteReport report;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (fates[i] == Fate::Changed) report.changed.push_back(path_display(root / files[i]));
      if (fates[i] == Fate::Skipped) report.skipped.push_back(path_display(root / files[i]));
    }
    report.skipped.insert(report.skipped.end(), too_deep.begin(), too_deep.end());
    return report;
  };
  std::vector<BatchFile> batch;
  std::vector<std::size_t> batched;  // the note of each batched write
  std::set<fs::path> written;        // every file a write of this update has changed
  std::optional<std::string> failure;
  // Puts note i's rewrite in the batch, or names it skipped.
  auto take = [&](std::size_t i) {
    ReadNote& note = notes[i];
    if (note.skipped) {
      fates[i] = Fate::Skipped;
      return;
    }
    if (!note.rewritten) return;
    batch.push_back({note.write_to, std::move(*note.rewritten), std::move(note.text)});
    batched.push_back(i);
    written.insert(note.read_from);
    written.insert(note.write_to);
  };
  // Writes the batch; false (with `failure` set) when a write failed.
  // Notes another program holds locked are waited on once for the whole update, then skipped.
  const WriteOptions options{.record = false, .lock_deadline = std::chrono::steady_clock::now() + kLockPatience};
  auto flush = [&]() {
    for (int round = 0; !batch.empty(); ++round) {
      const BatchOutcome outcome = write_batch_beneath(batch, options);
      std::vector<std::size_t> again;
      for (std::size_t w = 0; w < outcome.fates.size(); ++w) {
        if (outcome.fates[w] == BatchFate::Changed) again.push_back(batched[w]);
        else if (outcome.fates[w] == BatchFate::Locked) fates[batched[w]] = Fate::Skipped;
        else fates[batched[w]] = Fate::Changed;
      }
      if (outcome.error) {
        failure = rewrite_failure(RewriteWork::LinkUpdate, report_now().changed,
                                  root / files[batched[outcome.fates.size()]], *outcome.error);
        return false;
      }
      batch.clear();
      batched.clear();
      for (std::size_t i : again) {
        if (round + 1 == kRewriteTries) {
          fates[i] = Fate::Skipped;
          continue;
        }
        notes[i] = read_note(root, files[i], rewrite);
        take(i);
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!notes[i].note) continue;
    if (!notes[i].skipped && written.contains(notes[i].read_from)) {
      if (!flush()) return fail(*failure);
      notes[i] = read_note(root, files[i], rewrite);
    }
    take(i);
  }
  if (!flush()) return fail(*failure);
  return rewrite_report_json(report_now());
}

}  // namespace

std::expected<std::optional<AddressMoves>, std::string> address_moves_from(
    const std::optional<std::vector<std::string>>& old_addresses,
    const std::optional<std::vector<std::string>>& new_addresses,
    const std::optional<std::vector<std::string>>& address_notes, const std::vector<std::string>& notes) {
  if (!old_addresses && !new_addresses && !address_notes) return std::optional<AddressMoves>();
  const std::size_t pairs = address_notes ? address_notes->size() : notes.size();
  if (!old_addresses || !new_addresses || old_addresses->size() != pairs || new_addresses->size() != pairs)
    return std::unexpected(std::string("Each moved note needs its old and its new page address. Nothing changed."));
  AddressMoves out{*old_addresses, *new_addresses};
  if (address_notes) {
    for (const auto& note : *address_notes) {
      const std::string key = normalize_rel_path(note);
      const auto it = std::find_if(notes.begin(), notes.end(), [&](const std::string& n) { return normalize_rel_path(n) == key; });
      if (it == notes.end())
        return std::unexpected(fmt::format("A page address names {}, which does not move. Nothing changed.", note));
      out.owners.push_back(static_cast<std::size_t>(it - notes.begin()));
    }
  }
  return std::optional<AddressMoves>(std::move(out));
}

namespace {

// The moves with their learned addresses, each pair going with its owner (pair i with move i
// when no owners are given).
std::vector<NoteMove> with_addresses(std::vector<NoteMove> moves, const std::optional<AddressMoves>& addresses) {
  if (!addresses) return moves;
  for (std::size_t i = 0; i < addresses->old_addresses.size() && i < addresses->new_addresses.size(); ++i) {
    const std::size_t owner = addresses->owners.empty() ? i : addresses->owners[i];
    if (owner < moves.size()) moves[owner].pages.push_back({addresses->old_addresses[i], addresses->new_addresses[i]});
  }
  return moves;
}

}  // namespace

Result rewrite_links(std::string_view vault, std::string_view old_rel, std::string_view new_rel,
                     const std::optional<AddressMoves>& addresses) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  if (normalize_rel_path(old_rel).empty() || normalize_rel_path(new_rel).empty()) return fail("empty path");
  if (climbs_out(normalize_rel_path(new_rel)))
    return fail(fmt::format("{} is not a path inside the vault. Nothing changed.", new_rel));
  return rewrite_for_moves(*root, with_addresses({{std::string(old_rel), std::string(new_rel)}}, addresses));
}

Result rewrite_folder_links(std::string_view vault, std::string_view old_folder, std::string_view new_folder,
                            const std::vector<std::string>& notes, const std::optional<AddressMoves>& addresses) {
  auto root = resolve_project_path(vault);
  if (!root) return fail(root.error());
  const std::string from(trim_slashes(normalize_rel_path(old_folder)));
  const std::string to(trim_slashes(normalize_rel_path(new_folder)));
  if (from.empty() || to.empty()) return fail("empty path");
  if (climbs_out(to)) return fail(fmt::format("{} is not a path inside the vault. Nothing changed.", new_folder));
  std::vector<NoteMove> moves;
  moves.reserve(notes.size());
  for (const auto& note : notes) {
    const std::string old_rel = normalize_rel_path(note);
    // Compared as the file system names them: a note of another spelling is not inside.
    if (!old_rel.starts_with(from + "/") || old_rel.size() == from.size() + 1)
      return fail(fmt::format("{} is not inside the folder {}. Nothing changed.", note, from));
    moves.push_back({old_rel, to + old_rel.substr(from.size())});
  }
  if (moves.empty()) return rewrite_report_json(RewriteReport{});
  return rewrite_for_moves(*root, with_addresses(std::move(moves), addresses));
}

}  // namespace wexa
