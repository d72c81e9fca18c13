#include "shell/path_keys.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "shell/text_helpers.h"

namespace wexa {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// `path` without trailing '/' (a path of only '/' keeps one), as Path::components would see it.
std::string_view trim_trailing_slashes(std::string_view text) {
  while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The last normal component, or empty when the path ends in a root, '.' or '..'.
std::string_view last_normal_component(std::string_view text) {
  text = trim_trailing_slashes(text);
  auto slash = text.rfind('/');
  auto name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace

std::string path_key(const std::filesystem::path& path) {
  return std::string(trim_trailing_slashes(path.native()));
}

std::string path_display(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::expected<std::filesystem::path, std::string> join_folder_path(const std::filesystem::path& base,
                                                                   std::string_view rel) {
  std::filesystem::path out = base;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = start;
    while (end < rel.size() && !is_separator(rel[end])) ++end;
    auto part = rel.substr(start, end - start);
    if (!part.empty()) {
      if (!is_plain_name(part)) return std::unexpected("invalid folder path");
      out /= std::string(part);
    }
    start = end + 1;
  }
  return out;
}

bool is_plain_name(std::string_view name) {
  if (name.empty()) return false;
  // ':' stays refused so a name that means a drive elsewhere never becomes a file here; a NUL
  // would silently cut the name short at the system call.
  if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  if (is_separator(name.front())) return false;  // a root
  std::size_t end = name.size();
  while (end > 0 && is_separator(name[end - 1])) --end;  // "a/" is still one component
  auto part = name.substr(0, end);
  for (char c : part)
    if (is_separator(c)) return false;
  return part != "." && part != "..";
}

std::filesystem::path sibling_path(const std::filesystem::path& path, std::string_view name) {
  std::string_view text = path.native();
  std::string_view trimmed = trim_trailing_slashes(text);
  auto last = last_normal_component(text);
  std::string base;
  if (!last.empty()) {
    base = std::string(trimmed.substr(0, trimmed.size() - last.size()));
  } else {
    base = std::string(text);
    if (!base.empty() && base.back() != '/') base.push_back('/');
  }
  return std::filesystem::path(base + std::string(name));
}

std::expected<std::filesystem::path, std::string> resolve_new_path(const std::filesystem::path& path) {
  std::vector<std::string> missing;
  std::filesystem::path at = path;
  // Another writer may bring the name into being between the two looks below; the name is then
  // resolved again rather than refused. Bounded, so an entry made and removed over and over
  // cannot hold the caller here.
  int appeared = 0;
  for (;;) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(at, ec);
    if (!ec) {
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) canonical /= *it;
      return canonical;
    }
    // Only a name with nothing there may be appended: a dangling link (which could point
    // anywhere) or an unreadable entry must not be taken for a new name.
    // (A trailing '/' would make lstat follow a link, so it looks at the trimmed text.)
    std::string trimmed(trim_trailing_slashes(at.native()));
    struct stat st;
    if (::lstat(trimmed.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode) || ++appeared > 8) return std::unexpected("invalid path");
      continue;
    }
    if (errno != ENOENT) return std::unexpected("invalid path");
    auto name = last_normal_component(trimmed);
    if (name.empty() || !is_plain_name(name)) return std::unexpected("invalid path");
    missing.emplace_back(name);
    auto parent = std::string_view(trimmed).substr(0, trimmed.size() - name.size());
    if (parent.empty()) return std::unexpected("invalid path");
    at = std::filesystem::path(std::string(parent));
  }
}

bool is_same_or_under(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::string key = path_key(path);
  std::string base = path_key(root);
  if (key == base) return true;
  if (base.empty() || key.size() <= base.size() || !key.starts_with(base)) return false;
  // The root '/' ends in the separator itself.
  return base.back() == '/' || key[base.size()] == '/';
}

bool is_case_only_change(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::string ka = path_key(a);
  std::string kb = path_key(b);
  if (ka == kb) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return false;
  // Same inode alone also holds for two hard links; the names must differ only in case.
  return unicode_lower(ka) == unicode_lower(kb);
}

}  // namespace wexa
