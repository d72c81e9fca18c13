/*
 * Finds a site's configuration file, lists the literals its [CONFIG:...] markers point at, and
 * rewrites one of them in place. Scanning and patching share the same line parser, so a patch
 * lands on the line the scan reported. The text functions work on strings alone; the three Result
 * functions at the end add path checks, reading and JSON. A patch locates the file, takes a lock
 * for it, reads, edits and writes back, and the lock is held across the last three steps so that
 * parallel patches build on each other.
 */
#include "project/site_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "project/resolve/site_files.h"
#include "project/source/config_files.h"
#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/gate.h"

namespace wexa {
namespace {

constexpr const char* kNotFound = "site config not found";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '.' || c == '[' || c == ']' ||
         c == '_';
}

// One leading sign is dropped, then digits and a single dot are allowed. The digit flag is what
// refuses "-", "." and the empty string, which would otherwise pass the loop.
bool is_numeric(std::string_view v) {
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) v.remove_prefix(1);
  bool digit = false;
  bool dot = false;
  for (char c : v) {
    if (is_digit(c)) digit = true;
    else if (c == '.' && !dot) dot = true;
    else return false;
  }
  return digit;
}

std::string_view strip_trailing_crs(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// The lines of a text without their line feeds (a CR before one stays on its line).
std::vector<std::string_view> config_lines(std::string_view text) {
  auto lines = split_lines_keeping_ends(text);
  for (auto& line : lines)
    if (line.ends_with('\n')) line.remove_suffix(1);
  return lines;
}

// An escape outside the table keeps its backslash: \x stays as two characters. A lone backslash at
// the end is copied too, since there is no next character to look at.
std::string decode_escapes(std::string_view inside) {
  std::string out;
  out.reserve(inside.size());
  for (std::size_t i = 0; i < inside.size(); ++i) {
    char c = inside[i];
    if (c == '\\' && i + 1 < inside.size()) {
      char next = inside[i + 1];
      const char* mapped = nullptr;
      switch (next) {
        case '"': mapped = "\""; break;
        case '\'': mapped = "'"; break;
        case '\\': mapped = "\\"; break;
        case 'n': mapped = "\n"; break;
        case 'r': mapped = "\r"; break;
        case 't': mapped = "\t"; break;
        default: break;
      }
      if (mapped) {
        out += mapped;
        ++i;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

// The offset just after the first unescaped `quote` from `from` on; npos when there is none.
std::size_t closing_quote(std::string_view text, std::size_t from, char quote) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == quote) return i + 1;
  }
  return std::string_view::npos;
}

// Writes the escapes decode_escapes reads back. Just the quote in use is escaped: Bob's becomes
// 'Bob\'s' in single style but "Bob's" in double style. Line feeds must be escaped, as a raw one
// would split the literal over two lines.
std::string encode_string(std::string_view value, std::string_view quote_style) {
  const char quote = quote_style == "double" ? '"' : '\'';
  std::string out(1, quote);
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c == quote) out.push_back('\\');
        out.push_back(c);
    }
  }
  out.push_back(quote);
  return out;
}

std::optional<std::size_t> next_value_line(const std::vector<std::string_view>& lines, std::size_t marker) {
  for (std::size_t j = marker + 1; j <= marker + 3 && j < lines.size(); ++j) {
    auto t = trim_white_space(lines[j]);
    if (!t.empty() && !t.starts_with("//")) return j;
  }
  return std::nullopt;
}

// Two switches flipped at once send two patches of one file; each reads and rewrites the whole
// file, so without this the later write would put back the value the earlier one changed.
class FileLock {
 public:
  explicit FileLock(std::string key) : key_(std::move(key)) {
    {
      std::lock_guard lock(slots_mutex());
      slot_ = &slots()[key_];
      // Counted under slots_mutex before waiting for the file's own mutex, so a slot somebody
      // waits on cannot be erased by the holder that leaves.
      ++slot_->users;
    }
    // Taken after slots_mutex is released; otherwise waiting for one file would hold up patches of
    // all others, and the holder could not enter its destructor's bookkeeping.
    slot_->mutex.lock();
  }
  ~FileLock() {
    // Unlocked before the count drops, because erasing the slot destroys the mutex, and a mutex
    // must not be destroyed while locked.
    slot_->mutex.unlock();
    std::lock_guard lock(slots_mutex());
    if (--slot_->users == 0) slots().erase(key_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  struct Slot {
    std::mutex mutex;
    int users = 0;
  };
  static std::mutex& slots_mutex() {
    static std::mutex m;
    return m;
  }
  // A std::map keeps its elements in place when others are added or erased, which is what lets
  // slot_ stay a plain pointer.
  static std::map<std::string, Slot>& slots() {
    static std::map<std::string, Slot> s;
    return s;
  }

  std::string key_;
  Slot* slot_ = nullptr;
};

struct ConfigFile {
  std::filesystem::path path;  // canonical
  std::string text;
};

std::expected<std::filesystem::path, std::string> locate_site_config(std::string_view path) {
  auto real = resolve_project_path(path);
  if (!real) return std::unexpected(std::string(kNotFound));
  struct stat st;
  // Only a regular file is a configuration; a FIFO named like one must not block the read.
  if (::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected(std::string(kNotFound));
  return real;
}

// The whole file, byte for byte: a patch writes back every byte it did not change.
std::expected<std::string, std::string> read_whole_config(const std::filesystem::path& path) {
  constexpr const char* kTooLarge = "site config is too large (over 8 MiB)";
  // O_NONBLOCK lets the open return at once if the path has become a FIFO since it was located;
  // the fstat below then checks the opened file itself, not the name.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(system_error_text(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string(kNotFound));
  }
  if (static_cast<std::uint64_t>(st.st_size) > kWholeReadCap) {
    ::close(fd);
    return std::unexpected(std::string(kTooLarge));
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any byte came; nothing is lost by asking again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, since close may overwrite errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(system_error_text(e));
    }
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
    // It may have grown since the size was read.
    if (bytes.size() > kWholeReadCap) {
      ::close(fd);
      return std::unexpected(std::string(kTooLarge));
    }
  }
  ::close(fd);
  // Checked on the complete bytes, since a character may be split between two reads.
  if (!is_valid_utf8(bytes)) return std::unexpected(std::string("site config is not UTF-8 text"));
  return bytes;
}

std::expected<ConfigFile, std::string> read_site_config(std::string_view path) {
  auto real = locate_site_config(path);
  if (!real) return std::unexpected(real.error());
  auto text = read_whole_config(*real);
  if (!text) return std::unexpected(text.error());
  return ConfigFile{std::move(*real), std::move(*text)};
}

ordered_json optional_path(const std::optional<std::string>& path) {
  return path ? ordered_json(*path) : ordered_json(nullptr);
}

}  // namespace

std::optional<ConfigLiteral> classify_config_value(std::string_view v) {
  if (v == "true" || v == "false") return ConfigLiteral{"bool", std::string(v), "none"};
  if (is_numeric(v)) return ConfigLiteral{"number", std::string(v), "none"};
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) {
    std::string_view inside = v.substr(1, v.size() - 2);
    // The first unescaped quote must be the last character: none may stand inside.
    if (closing_quote(inside, 0, v.front()) != std::string_view::npos) return std::nullopt;
    // An odd run of backslashes at the end escapes the last quote, so the string is not closed:
    // 'a\' has one and is refused, 'a\\' has two and holds a single backslash.
    std::size_t backslashes = 0;
    for (auto it = inside.rbegin(); it != inside.rend() && *it == '\\'; ++it) ++backslashes;
    if (backslashes % 2 == 1) return std::nullopt;
    return ConfigLiteral{"string", decode_escapes(inside), v.front() == '"' ? "double" : "single"};
  }
  return std::nullopt;
}

std::optional<ConfigLiteral> parse_value_line(std::string_view line) {
  line = strip_trailing_crs(line);
  // The comment goes before the colon is searched, so a colon inside a comment cannot make an
  // entry.
  if (auto comment = find_line_comment(line)) line = line.substr(0, *comment);
  line = trim_white_space_end(line);
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto key = trim_white_space(line.substr(0, colon));
  if (key.empty()) return std::nullopt;
  // Quotes, spaces and hyphens are not key characters, so a quoted key ends here.
  for (char c : key)
    if (!is_key_char(c)) return std::nullopt;
  auto value = trim_white_space_start(line.substr(colon + 1));
  // One comma is taken off, no more: "10,," leaves "10,", which is not a number and gives nothing.
  if (value.ends_with(',')) value = trim_white_space_end(value.substr(0, value.size() - 1));
  return classify_config_value(value);
}

bool has_inline_marker(std::string_view line, std::string_view key) {
  auto slashes = line.find("//");
  if (slashes == std::string_view::npos) return false;
  // The closing bracket is part of the search, so key U does not match [CONFIG:UU].
  return line.substr(slashes + 2).find("[CONFIG:" + std::string(key) + "]") != std::string_view::npos;
}

// Cuts the line into code, comment and trailing CRs, measures how many bytes the old literal
// takes, and joins the pieces again around the new one. The new literal is inserted as given, so
// the caller must have quoted and checked it.
std::optional<std::string> replace_literal_in_line(std::string_view line, std::string_view literal) {
  std::string_view body = strip_trailing_crs(line);
  std::string_view crs = line.substr(body.size());
  std::string_view code = body;
  std::string_view comment;
  if (auto at = find_line_comment(body)) {
    code = body.substr(0, *at);
    comment = body.substr(*at);
  }
  auto colon = code.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto after = code.substr(colon + 1);
  // Offset of the value's first character. In "  n: -1.5," the colon is at 3 and one space
  // follows, so start is 5; the literal then measures 4 bytes and the comma after it is kept.
  std::size_t start = colon + 1 + (after.size() - trim_white_space_start(after).size());
  std::string_view v = trim_white_space_end(code.substr(start));
  if (v.empty()) return std::nullopt;
  std::string_view bare = v;
  while (bare.ends_with(',')) bare.remove_suffix(1);
  // Confirms that the whole value is one literal before measuring. The prefix tests below rely on
  // it: without it "trueish" would be cut after four letters.
  if (!classify_config_value(trim_white_space_end(bare))) return std::nullopt;

  std::size_t extent = 0;
  if (v.starts_with("true")) {
    extent = 4;
  } else if (v.starts_with("false")) {
    extent = 5;
  } else if (v.front() == '\'' || v.front() == '"') {
    // The search starts behind the opening quote and returns the offset after the closing one,
    // which is the literal's full length with both quotes.
    extent = closing_quote(v, 1, v.front());
    if (extent == std::string_view::npos) extent = v.size();
  } else {
    if (v.front() == '+' || v.front() == '-') ++extent;
    while (extent < v.size() && (is_digit(v[extent]) || v[extent] == '.')) ++extent;
    if (!is_numeric(v.substr(0, extent))) return std::nullopt;
  }

  std::string out(code.substr(0, start));
  out += literal;
  out += v.substr(extent);
  // The blanks between the value and the comment, which trimming had left out of v.
  out += code.substr(start + v.size());
  out += comment;
  out += crs;
  return out;
}

// For each marker the value on its own line is tried first, then the next value line below. A
// marker that leads to no literal adds nothing and leaves an earlier entry of the same key as it
// was.
std::vector<ConfigValue> scan_config_markers(std::string_view text) {
  const auto lines = config_lines(text);
  std::vector<ConfigValue> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto key = config_marker_name(lines[i]);
    if (!key) continue;
    std::optional<ConfigValue> entry;
    // On a line that holds just the comment no entry remains to parse, so such a marker goes on to
    // the lines below.
    if (auto own = parse_value_line(lines[i]); own && has_inline_marker(lines[i], *key)) {
      entry = ConfigValue{*key, std::move(*own), "inline", i};
    } else if (auto j = next_value_line(lines, i)) {
      if (auto below = parse_value_line(lines[*j])) entry = ConfigValue{*key, std::move(*below), "above", *j};
    }
    if (!entry) continue;
    auto same = std::find_if(found.begin(), found.end(), [&](const ConfigValue& v) { return v.key == *key; });
    // A repeated key overwrites the entry where it stands: the list keeps the first position but
    // takes the last value and line.
    if (same != found.end()) *same = std::move(*entry);
    else found.push_back(std::move(*entry));
  }
  return found;
}

// Scans the text anew, checks the request against the entry found, builds the literal and replaces
// it on that entry's line. Each failure returns before any output is built.
std::expected<std::string, std::string> patch_config_text(std::string_view text, std::string_view key,
                                                          std::string_view value, std::string_view value_kind) {
  const std::string name(key);
  auto entries = scan_config_markers(text);
  auto entry = std::find_if(entries.begin(), entries.end(), [&](const ConfigValue& v) { return v.key == key; });
  if (entry == entries.end()) return std::unexpected("no patchable [CONFIG:" + name + "] marker");
  const auto& file_kind = entry->literal.kind;
  // Compared before the value is looked at, so a patch cannot turn a string into a number; sending
  // "5" as a number for a string key is reported as a kind mismatch.
  if (file_kind != value_kind)
    return std::unexpected("value kind mismatch for " + name + ": file has " + file_kind + ", patch sent " +
                           std::string(value_kind));

  std::string literal;
  if (value_kind == "string") {
    literal = encode_string(value, entry->literal.quote_style);
  } else if (value_kind == "number") {
    if (!is_numeric(value)) return std::unexpected("invalid number value: " + std::string(value));
    literal = value;
  } else if (value_kind == "bool") {
    if (value != "true" && value != "false") return std::unexpected("invalid bool value: " + std::string(value));
    literal = value;
  } else {
    return std::unexpected("unknown value kind: " + std::string(value_kind));
  }

  // The line the scan showed the value from, so the edit lands where the user saw it.
  auto lines = split_lines_keeping_ends(text);
  std::string_view old_line = lines[entry->line];
  // Only the line feed is held back here. A CR before it stays on the line, where
  // replace_literal_in_line sets it aside and puts it back.
  std::string_view ending = old_line.ends_with('\n') ? old_line.substr(old_line.size() - 1) : std::string_view();
  auto replaced = replace_literal_in_line(old_line.substr(0, old_line.size() - ending.size()), literal);
  if (!replaced)
    return std::unexpected(entry->placement == "inline" ? "could not patch inline [CONFIG:" + name + "]"
                                                        : "could not patch [CONFIG:" + name + "]");
  // The line is a view into text, so the distance between the two pointers is its byte offset.
  const std::size_t at = static_cast<std::size_t>(old_line.data() - text.data());
  std::string out(text.substr(0, at));
  out += *replaced;
  out += text.substr(at + old_line.size() - ending.size());
  return out;
}

Result resolve_site_configs(std::string_view vault_text, std::string_view root_text,
                            const std::optional<std::string>& config_file_rel) {
  auto vault = resolve_project_path(vault_text);
  if (!vault) return fail(vault.error());
  auto root = resolve_project_path(root_text);
  if (!root) return fail(root.error());

  std::optional<std::string> site;
  if (config_file_rel) {
    auto rel = trim_white_space(*config_file_rel);
    if (!rel.empty()) {
      // Resolved before the comparison with the root, so "site/../outside.ts" is judged by where
      // it ends. A name that fails any test here is no error; the search falls back to the usual
      // candidates.
      auto real = canonical_path(*vault / std::string(rel));
      std::error_code ec;
      if (real && !std::filesystem::is_directory(*real, ec) && is_same_or_under(*real, *root))
        site = path_display(*real);
    }
  }
  if (!site) site = find_first_existing(*root, kSiteConfigCandidates);

  bool has_markers = false;
  if (site) {
    auto file = read_site_config(*site);
    // A file that cannot be read just counts as having no markers. The search is for the bare
    // prefix, so a marker without a readable literal counts too.
    has_markers = file && file->text.find("[CONFIG:") != std::string::npos;
  }
  ordered_json out;
  out["siteConfig"] = optional_path(site);
  out["astroConfig"] = optional_path(find_first_existing(*root, kAstroConfigCandidates));
  out["contentConfig"] = optional_path(find_first_existing(*root, kContentConfigCandidates));
  out["hasConfigMarkers"] = has_markers;
  return out;
}

Result scan_site_config(std::string_view path) {
  auto file = read_site_config(path);
  if (!file) return fail(file.error());
  ordered_json out = ordered_json::array();
  for (const auto& v : scan_config_markers(file->text)) {
    ordered_json item;
    item["key"] = v.key;
    item["valueKind"] = v.literal.kind;
    item["value"] = v.literal.value;
    item["quoteStyle"] = v.literal.quote_style;
    item["placement"] = v.placement;
    out.push_back(std::move(item));
  }
  return out;
}

Result patch_site_config(std::string_view path, std::string_view key, std::string_view value,
                         std::string_view value_kind) {
  auto real = locate_site_config(path);
  if (!real) return fail(real.error());
  // The key comes from the canonical path, so different spellings of one file share a lock. The
  // read has to follow the lock: a text read earlier could lack the change another patch was just
  // writing.
  FileLock lock(path_key(*real));
  auto text = read_whole_config(*real);
  if (!text) return fail(text.error());
  auto patched = patch_config_text(*text, key, value, value_kind);
  if (!patched) return fail(patched.error());
  // Not recorded as our own write: the watcher reports it, so a clean tab of this file reloads
  // instead of later saving its old text over the new value.
  auto written = write_file_atomic(*real, *patched, WriteOptions{.record = false});
  if (!written) return fail(written.error().text);
  return ordered_json(nullptr);
}

}  // namespace wexa
