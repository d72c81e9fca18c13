#include "vault/frontmatter_patch.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/text_helpers.h"
#include "vault/front_matter_reader.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/note_io.h"
#include "vault/yaml_scalar.h"

namespace wexa {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNotASetOfKeys = "The frontmatter is not a set of keys, so no key can be set in it.";

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// An indented line or a list item at column 0 belongs to the key line above it.
bool is_continuation(std::string_view line) {
  if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) return true;
  auto bare = without_line_end(line);
  return bare.starts_with("- ") || bare == "-";
}

// The end of a quoted key that opens `bare` (one past its closing quote), or npos when the line
// opens no closed quoted scalar: '' stands for one quote inside single quotes, and a backslash
// takes the next character inside double quotes.
std::size_t quoted_key_end(std::string_view bare) {
  if (bare.empty() || (bare[0] != '\'' && bare[0] != '"')) return std::string_view::npos;
  const char quote = bare[0];
  for (std::size_t i = 1; i < bare.size(); ++i) {
    if (quote == '"' && bare[i] == '\\') {
      ++i;
    } else if (bare[i] == quote) {
      if (quote == '\'' && i + 1 < bare.size() && bare[i + 1] == '\'') ++i;
      else return i + 1;
    }
  }
  return std::string_view::npos;
}

// After a key's last byte: a colon, then a space, a tab or the end of the line.
bool colon_ends_key(std::string_view bare, std::size_t at) {
  if (at >= bare.size() || bare[at] != ':') return false;
  return at + 1 == bare.size() || bare[at + 1] == ' ' || bare[at + 1] == '\t';
}

bool has_control_character(std::string_view key) {
  for (std::size_t i = 0; i < key.size();) {
    auto [c, next] = code_point_at(key, i);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return true;
    i = next;
  }
  return false;
}

}  // namespace

bool defines_key(std::string_view line, std::string_view key) {
  auto bare = without_line_end(line);
  if (bare.starts_with(key) && colon_ends_key(bare, key.size())) return true;
  // 'astro': and "astro": name the same key as astro: does; the YAML reader undoes the quoting.
  const std::size_t end = quoted_key_end(bare);
  if (end == std::string_view::npos || !colon_ends_key(bare, end)) return false;
  auto name = parse_yaml(bare.substr(0, end));
  return name && name->is_string() && name->get_ref<const std::string&>() == key;
}

std::expected<void, std::string> check_front_matter_key(std::string_view key) {
  if (trim_white_space(key).empty()) return std::unexpected(std::string("empty key"));
  // The key line is written as it is: a key that YAML reads as something else (": " or " #"
  // inside, white space at an end, a leading indicator or quote) or that breaks the line
  // would corrupt the block, and the note would lose every property.
  if (has_control_character(key)) return std::unexpected(std::string("invalid key"));
  auto back = parse_yaml(std::string(key) + ": x");
  if (!back || !back->is_object() || back->size() != 1 || !back->contains(std::string(key)))
    return std::unexpected(std::string("invalid key"));
  return {};
}

std::expected<std::string, std::string> patch_front_matter(std::string_view text, std::string_view key,
                                                           const json& value) {
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string key_line = std::string(key) + ": " + format_yaml_scalar(value) + std::string(eol);
  std::string_view bom, body = text;
  if (body.starts_with(kBom)) {
    bom = body.substr(0, kBom.size());
    body.remove_prefix(kBom.size());
  }
  const auto lines = split_lines_keeping_ends(body);
  std::string out;
  out.reserve(text.size() + key_line.size() + 8);
  out += bom;

  if (lines.empty() || !opens_front_matter(lines[0])) {
    out += "---";
    out += eol;
    out += key_line;
    out += "---";
    out += eol;
    out += body;
    return out;
  }

  std::size_t close = 0;
  for (std::size_t i = 1; i < lines.size() && close == 0; ++i)
    if (closes_front_matter(lines[i])) close = i;
  if (close == 0) return std::unexpected(std::string("unterminated frontmatter block"));
  // A block that reads as a single value or a list has no keys to set: a key line added to it
  // would leave YAML that no reader takes. An empty block takes its first key, and one that does
  // not read at all is still patched line by line, as that may be what mends it.
  std::string block;
  for (std::size_t i = 1; i < close; ++i) block += lines[i];
  if (auto read = parse_yaml(block); read && !read->is_object() && !read->is_null())
    return std::unexpected(std::string(kNotASetOfKeys));

  std::size_t found = 0;
  for (std::size_t i = 1; i < close && found == 0; ++i)
    if (defines_key(lines[i], key)) found = i;

  if (found == 0) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i == close) out += key_line;
      out += lines[i];
    }
    return out;
  }

  std::vector<bool> dropped(lines.size(), false);
  std::size_t i = found + 1;
  while (i < close && is_continuation(lines[i])) dropped[i++] = true;
  while (i < close) {
    if (!defines_key(lines[i], key)) {
      ++i;
      continue;
    }
    dropped[i++] = true;
    while (i < close && is_continuation(lines[i])) dropped[i++] = true;
  }
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (j == found) out += key_line;
    else if (!dropped[j]) out += lines[j];
  }
  return out;
}

Result update_frontmatter_value(std::string_view vault, std::string_view path, std::string_view key,
                                const json& value) {
  auto target = confine_to_vault(std::filesystem::path(vault), std::filesystem::path(path));
  if (!target) return fail(target.error());
  struct stat st;
  const bool folder = ::stat(target->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (folder || !is_markdown_path(*target)) return fail("not a markdown file");
  if (auto ok = check_front_matter_key(key); !ok) return fail(ok.error());
  auto text = read_note_text_beneath(*target);
  if (!text) return fail(text.error());
  auto patched = patch_front_matter(*text, key, value);
  if (!patched) return fail(patched.error());
  auto written = write_beneath(*target, *patched);
  if (!written && leads_out(written.error())) return fail("path escapes vault");
  if (!written) return fail(describe_io_error(written.error(), *target));
  return json(nullptr);
}

}  // namespace wexa
