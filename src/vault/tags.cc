/*
 * Reads the tags in notes' front matter, counts them over a vault, and renames or removes one tag
 * in every note that has it. Tags are compared by a cleaned, lower-cased key, so spellings that
 * differ in case are one tag. For a rename, make_tag_rename prepares the keys and the new text,
 * rename_tag_in_text edits the tag lines of one note and copies the other lines as they are, and
 * rename_tag runs that over the vault and writes the results in rounds. An empty new name means
 * removal all the way through.
 */
#include "vault/tags.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <utility>

#include "shell/rewrite_report.h"
#include "vault/vault_files.h"
#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/parallel.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/front_matter_reader.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/notes_scan.h"
#include "vault/yaml_scalar.h"

namespace wexa {
namespace {

// Set aside before the first line is tested as a front matter fence, and put back at the start of
// the edited text.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view strip_hashes(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  return text;
}

// The second trim removes space left after the number signs: " # draft " becomes "# draft", then "
// draft", then "draft". Only the leading run goes, so "# #x" ends as "#x" and "a#b" is unchanged.
std::string_view clean_view(std::string_view raw) {
  return trim_white_space(strip_hashes(trim_white_space(raw)));
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Gives at least one piece, and empty ones are kept: "" gives one empty piece and "a,,b" gives
// three. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0;;) {
    auto comma = text.find(',', at);
    if (comma == std::string_view::npos) {
      pieces.push_back(text.substr(at));
      return pieces;
    }
    pieces.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
}

// How a list item is compared: quotes around it and number signs before it do not count,
// nor does letter case.
std::string item_key(std::string_view item) {
  auto t = trim_white_space(item);
  // At most one pair of quotes is taken off, and the size test stops a lone quote from serving as
  // both ends. An item written "#Draft" in double quotes loses them here and then becomes the key
  // draft.
  for (char quote : {'"', '\''}) {
    if (t.size() >= 2 && t.front() == quote && t.back() == quote) {
      t = t.substr(1, t.size() - 2);
      break;
    }
  }
  return unicode_lower(clean_view(t));
}

enum class ItemRole { Other, Match, Target };

ItemRole role_of(std::string_view item, const TagRename& rename) {
  auto key = item_key(item);
  // The source is tested first, so a rename that only changes case, such as Draft to draft, still
  // finds a match and rewrites its spelling.
  if (key == rename.source_key) return ItemRole::Match;
  // Without the empty test, a removal would take a blank item, whose key is also empty, for the
  // target.
  if (!rename.target_key.empty() && key == rename.target_key) return ItemRole::Target;
  return ItemRole::Other;
}

// The items of an inline or comma list after the rename, or none when no item matches.
std::optional<std::vector<std::string>> renamed_items(std::string_view list, const TagRename& rename) {
  auto pieces = split_commas(list);
  std::vector<ItemRole> roles;
  bool any_match = false, has_target = false;
  for (auto piece : pieces) {
    roles.push_back(role_of(piece, rename));
    any_match |= roles.back() == ItemRole::Match;
    has_target |= roles.back() == ItemRole::Target;
  }
  if (!any_match) return std::nullopt;
  // Ends up empty only when every item was the source tag and nothing took its place; the callers
  // then drop the whole tags line.
  std::vector<std::string> items;
  bool replaced = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (roles[i] != ItemRole::Match) {
      items.emplace_back(pieces[i]);
      continue;
    }
    // Only the first match is replaced, and none when the target is already listed, so the rename
    // adds no duplicate. Renaming b to c turns "a, b, c" into "a, c", and renaming a to x turns
    // "a, b, A" into "x, b".
    if (replaced || !rename.target_text || has_target) continue;
    // The replacement keeps the spacing the item had on either side.
    auto piece = pieces[i];
    // For the piece " b " start is 1 and end is 2, so one space is kept before the new text and
    // one after it.
    auto start = piece.size() - trim_white_space_start(piece).size();
    auto end = trim_white_space_end(piece).size();
    if (end < start) end = start;
    items.push_back(std::string(piece.substr(0, start)) + *rename.target_text + std::string(piece.substr(end)));
    replaced = true;
  }
  return items;
}

// Joins with a bare comma, because each item still carries its own spacing.
std::string join_items(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out;
}

}  // namespace

std::string clean_tag(std::string_view raw) { return std::string(clean_view(raw)); }

// Takes a list, a comma-separated string or a single number; other kinds of value, and list
// elements that are neither text nor number, give no tag. Elements of a list are not split at
// commas. Repeated tags stay repeated, which count_tags relies on to count each mention.
std::vector<std::string> note_tags(const json& front_matter) {
  std::vector<std::string> raw;
  if (!front_matter.is_object()) return raw;
  auto it = front_matter.find("tags");
  if (it == front_matter.end()) return raw;
  const json& value = *it;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (element.is_string()) raw.push_back(element.get<std::string>());
      else if (element.is_number()) raw.push_back(number_text(element));
    }
  } else if (value.is_string()) {
    for (auto piece : split_commas(value.get_ref<const std::string&>())) raw.emplace_back(piece);
  } else if (value.is_number()) {
    raw.push_back(number_text(value));
  }
  std::vector<std::string> tags;
  for (const auto& r : raw)
    if (auto cleaned = clean_view(r); !cleaned.empty()) tags.emplace_back(cleaned);
  return tags;
}

std::vector<TagCount> count_tags(const std::vector<NoteSummary>& notes) {
  struct Group {
    std::uint32_t total = 0;
    std::vector<std::pair<std::string, std::uint32_t>> variants;
  };
  std::unordered_map<std::string, Group> groups;
  for (const auto& note : notes) {
    for (auto& tag : note_tags(note.frontmatter)) {
      // The key is made before the tag may be moved into the variants below. The total counts
      // mentions, so a note that lists a tag twice adds 2.
      auto& group = groups[unicode_lower(tag)];
      ++group.total;
      auto v = std::find_if(group.variants.begin(), group.variants.end(),
                            [&](const auto& variant) { return variant.first == tag; });
      if (v == group.variants.end()) group.variants.emplace_back(std::move(tag), 1);
      else ++v->second;
    }
  }
  std::vector<std::pair<std::string, TagCount>> entries;  // lower-cased key beside each entry
  entries.reserve(groups.size());
  for (auto& [key, group] : groups) {
    // The most used spelling is shown, and a tie goes to the one that sorts first by bytes: with
    // Draft and draft used twice each, Draft is shown with a count of 4.
    const auto* shown = &group.variants.front();
    for (const auto& v : group.variants)
      if (v.second > shown->second || (v.second == shown->second && v.first < shown->first)) shown = &v;
    entries.push_back({key, TagCount{shown->first, group.total}});
  }
  // Each key belongs to one group, so the key settles every tie in count and the order does not
  // depend on how the unordered map is walked.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    return a.first < b.first;
  });
  std::vector<TagCount> out;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.second));
  return out;
}

std::expected<ordered_json, std::string> list_tags(std::string_view vault) {
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());
  ordered_json out = ordered_json::array();
  for (const auto& entry : count_tags(walk_notes(*root))) {
    ordered_json item = ordered_json::object();
    item["tag"] = entry.tag;
    item["count"] = entry.count;
    out.push_back(std::move(item));
  }
  return out;
}

std::expected<TagRename, std::string> make_tag_rename(std::string_view from, std::string_view to) {
  auto source = clean_view(from);
  if (source.empty()) return std::unexpected(std::string("empty tag"));
  TagRename rename;
  rename.source_key = unicode_lower(source);
  // An empty target is no error: the target key and text stay unset, and the edits read that as a
  // removal.
  auto target = clean_view(to);
  if (!target.empty()) {
    rename.target_key = unicode_lower(target);
    rename.target_text = format_yaml_scalar(json(std::string(target)));
  }
  return rename;
}

// Edits by line, without writing the YAML anew, so other keys, comments and line ends are kept.
// Answers none when there is no closed front matter, no tags key, no matching item, or a layout it
// will not edit.
std::optional<std::string> rename_tag_in_text(std::string_view text, const TagRename& rename) {
  std::string_view bom, body = text;
  if (body.starts_with(kBom)) {
    bom = kBom;
    body.remove_prefix(kBom.size());
  }
  const auto lines = split_lines_keeping_ends(body);
  if (lines.empty() || !opens_front_matter(lines[0])) return std::nullopt;
  std::size_t close = 0;
  for (std::size_t i = 1; i < lines.size() && close == 0; ++i)
    if (closes_front_matter(lines[i])) close = i;
  if (close == 0) return std::nullopt;
  std::size_t tags_at = 0;
  // Only a key at the very start of a line matches, so a tags key nested under another one is
  // passed over.
  for (std::size_t i = 1; i < close && tags_at == 0; ++i)
    if (lines[i].starts_with("tags:")) tags_at = i;
  if (tags_at == 0) return std::nullopt;

  const std::string_view t = without_line_end(lines[tags_at]);
  const std::string_view eol = lines[tags_at].substr(t.size());
  // A view into `t`, not a copy: the comma list branch below works out its column from the two
  // data pointers.
  const std::string_view value = trim_white_space(t.substr(5));

  // Each line's fate: kept as it is, replaced, or removed.
  std::vector<std::optional<std::string>> replaced(lines.size());
  std::vector<bool> removed(lines.size(), false);

  // Nothing after the colon means a block list, with its items on the lines that follow.
  if (value.empty()) {
    struct Item {
      std::size_t line;
      ItemRole role;
    };
    std::vector<Item> items;
    std::size_t i = tags_at + 1;
    for (; i < close; ++i) {
      auto bare = without_line_end(lines[i]);
      auto stripped = trim_white_space_start(bare);
      // The first line that is no item ends the list, a blank line included. A lone dash counts as
      // an empty item.
      if (!stripped.starts_with("- ") && stripped != "-") break;
      items.push_back({i, role_of(stripped.substr(1), rename)});
    }
    // An indented line that is no item may continue one (a comment, a wrapped value): changing
    // the items around it could break the block.
    if (i < close && (lines[i].starts_with(' ') || lines[i].starts_with('\t'))) return std::nullopt;
    const bool has_target = std::any_of(items.begin(), items.end(), [](const Item& it) { return it.role == ItemRole::Target; });
    bool any_match = false, any_replaced = false;
    for (const auto& item : items) {
      if (item.role != ItemRole::Match) continue;
      // The first match takes the new name in its place, with its indent and line end; later
      // matches are removed, as is the first when the target is already listed or the tag is being
      // removed.
      if (!any_match && rename.target_text && !has_target) {
        auto line = lines[item.line];
        auto bare = without_line_end(line);
        auto indent = bare.substr(0, bare.size() - trim_white_space_start(bare).size());
        replaced[item.line] = std::string(indent) + "- " + *rename.target_text + std::string(line.substr(bare.size()));
        any_replaced = true;
      } else {
        removed[item.line] = true;
      }
      any_match = true;
    }
    if (!any_match) return std::nullopt;
    // With every item removed, a bare "tags:" would be left holding no list, so that line goes as
    // well.
    const bool all_gone = !any_replaced && std::all_of(items.begin(), items.end(), [](const Item& it) {
      return it.role == ItemRole::Match;
    });
    if (all_gone) removed[tags_at] = true;
  } else if (value.starts_with('[')) {
    auto open = t.find('[');
    // The last bracket is looked for, and the text from it onward is copied back, so a comment
    // after the list stays unless the line itself is removed.
    auto close_bracket = t.rfind(']');
    if (close_bracket == std::string_view::npos || close_bracket < open) return std::nullopt;
    auto list = t.substr(open + 1, close_bracket - open - 1);
    if (trim_white_space(list).empty()) return std::nullopt;
    auto items = renamed_items(list, rename);
    if (!items) return std::nullopt;
    if (items->empty()) removed[tags_at] = true;
    else
      replaced[tags_at] = std::string(t.substr(0, open + 1)) + join_items(*items) +
                          std::string(t.substr(close_bracket)) + std::string(eol);
  } else {
    auto items = renamed_items(value, rename);
    if (!items) return std::nullopt;
    if (items->empty()) removed[tags_at] = true;
    else {
      // For "tags: a, b" this is 6, so the key and the space after it are kept as written.
      auto value_at = static_cast<std::size_t>(value.data() - t.data());
      replaced[tags_at] = std::string(t.substr(0, value_at)) + join_items(*items) + std::string(eol);
    }
  }

  std::string out;
  out.reserve(text.size() + 16);
  out += bom;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (removed[i]) continue;
    if (replaced[i]) out += *replaced[i];
    else out += lines[i];
  }
  return out;
}

std::expected<ordered_json, std::string> rename_tag(std::string_view vault, std::string_view from,
                                                    std::string_view to) {
  // The names and the vault path are both checked before any note is read, so these errors leave
  // every file untouched.
  auto rename = make_tag_rename(from, to);
  if (!rename) return std::unexpected(rename.error());
  auto root = resolve_project_path(vault);
  if (!root) return std::unexpected(root.error());

  // Every note is read and edited on several threads; what changes is then written as one batch.
  struct Note {
    std::string shown;
    bool unread = false;
    bool changed = false;
    std::optional<BatchFile> write;  // its real path, new text and the text read, when the rename changes it
  };
  std::vector<std::string> too_deep;  // folders the walk does not reach, named among the skipped
  std::vector<std::string> rels = list_vault_files(*root, &too_deep);
  // Filtered before `notes` is sized, because rels[i] and notes[i] must stay the same note from
  // here on.
  std::erase_if(rels, [](const std::string& rel) { return !is_markdown_path(rel); });
  std::vector<Note> notes(rels.size());
  auto read_one = [&](std::size_t i) {
    const auto full = *root / rels[i];
    Note& note = notes[i];
    note.shown = path_display(full);
    // A repeat read finds `write` still set, its contents moved into the last batch. Without the
    // reset, a note that no longer needs the rename would be written again from that moved-out
    // value.
    note.write.reset();
    auto text = read_walked_note_text(*root, full);
    if (!text) {
      note.unread = true;
      return;
    }
    auto renamed = rename_tag_in_text(*text, *rename);
    // Renaming a tag to the spelling it already has gives equal text, so the note is neither
    // written nor reported.
    if (!renamed || *renamed == *text) return;
    // Through a folder link a note may live outside the vault: it is not the vault's to change.
    // Writing the real path keeps a link inside the vault a link.
    auto real = canonical_path(full);
    if (!real || !is_same_or_under(*real, *root)) {
      note.unread = true;
      return;
    }
    note.write = BatchFile{std::move(*real), std::move(*renamed), std::move(*text)};
  };
  // Each call changes only notes[i] and the vector is not resized, so the threads need no lock
  // among themselves.
  for_each_index(rels.size(), read_one);

  auto report_now = [&] {
    RewriteReport report;
    for (const auto& note : notes) {
      if (note.unread) report.skipped.push_back(note.shown);
      if (note.changed) report.changed.push_back(note.shown);
    }
    report.skipped.insert(report.skipped.end(), too_deep.begin(), too_deep.end());
    return report;
  };
  std::vector<std::size_t> pending;  // the notes still to write
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (notes[i].write) pending.push_back(i);
  // A note saved since it was read is read and renamed again; one that keeps changing under
  // the rename is left to its writer and named among the skipped.
  // Unrecorded, so the watcher reports the change and clean tabs reload the new text. Notes that
  // another program holds locked are waited on once for the whole rename, then named as skipped.
  const WriteOptions options{.record = false, .lock_deadline = std::chrono::steady_clock::now() + kLockPatience};
  // `pending`, `writes` and the fates share one order: entry w of each is the same note. A round
  // leaves in `pending` only the notes that changed under it and still need the rename.
  for (int round = 0; !pending.empty(); ++round) {
    std::vector<BatchFile> writes;
    for (std::size_t i : pending) writes.push_back(std::move(*notes[i].write));
    const BatchOutcome outcome = write_batch_beneath(writes, options);
    std::vector<std::size_t> again;
    for (std::size_t w = 0; w < outcome.fates.size(); ++w) {
      if (outcome.fates[w] == BatchFate::Written) notes[pending[w]].changed = true;
      if (outcome.fates[w] == BatchFate::Changed) again.push_back(pending[w]);
      if (outcome.fates[w] == BatchFate::Locked) notes[pending[w]].unread = true;
    }
    if (outcome.error) {
      // Relies on the fates ending just before the file that failed, so their count is its place
      // in `pending`. The message also names the notes already changed, which are not put back.
      const std::size_t failed = pending[outcome.fates.size()];
      return std::unexpected(
          rewrite_failure(RewriteWork::TagRename, report_now().changed, *root / rels[failed], *outcome.error));
    }
    pending.clear();
    for (std::size_t i : again) {
      // After round kRewriteTries - 1 no note is read again, so `pending` stays empty and the loop
      // ends.
      if (round + 1 == kRewriteTries) {
        notes[i].unread = true;
        continue;
      }
      read_one(i);
      // After the fresh read a note may have lost the tag, and then it drops out unreported; if it
      // could not be read, read_one has already marked it as skipped.
      if (notes[i].write) pending.push_back(i);
    }
  }
  return rewrite_report_json(report_now());
}

}  // namespace wexa
