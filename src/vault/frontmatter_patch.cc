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
  if (bare.size() <= key.size() || !bare.starts_with(key) || bare[key.size()] != ':') return false;
  if (bare.size() == key.size() + 1) return true;
  char after = bare[key.size() + 1];
  return after == ' ' || after == '\t';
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
