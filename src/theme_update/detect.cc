/*
 * Decides which theme a site uses from evidence tried in a fixed order: the caller's choice, the
 * astroTheme manifest in package.json, constants in the update script, then the package name. The
 * first usable evidence wins, and evidence that cannot be read falls through to the next. A match
 * in the built-in table takes its source from the table row; otherwise the source is built from
 * what the site says. The script is scanned as text by small readers that know just enough
 * JavaScript to find constants and string lists.
 */
#include "theme_update/detect.h"

#include <memory>

#include <curl/curl.h>

#include "context/endpoints.h"
#include "shell/file_read.h"
#include "shell/unicode_chars.h"
#include "shell/web_url.h"
#include "shell/json_limits.h"

namespace wexa {
namespace {

// Detection reads only regular files of bounded size, so a FIFO or a huge file counts as missing.
constexpr std::size_t kPackageCap = 256 * 1024;
constexpr std::size_t kScriptCap = 1024 * 1024;
constexpr std::size_t kVersionCap = 4 * 1024;

// A file that cannot be read becomes empty text, which gives no package object and no script
// constants, so callers need no separate error path.
std::string read_text(const std::filesystem::path& path, std::size_t cap) {
  return read_regular_file(path, cap).value_or("");
}

// The paths listed here are only each theme's own; the shared ones are added by kept_paths() when
// a theme is detected.
std::vector<KnownTheme> make_known_themes() {
  const ThemeEndpoints& e = theme_endpoints();
  auto server = [&](const char* product) {
    ThemeSource s;
    s.kind = ThemeSource::Kind::ReleaseServer;
    s.host = e.releases_host;
    s.product = product;
    s.built_in = true;
    return s;
  };
  ThemeSource github;
  github.repo = e.github_owner + "/astro-lurio";
  github.built_in = true;
  return {
      {"tolvo", "Tolvo",
       {"src/content", "public/assets", "public/favicon.png", "public/favicon-dark.png", "public/favicon-light.png",
        ".env", ".env.local", ".env.production"},
       server("tolvo")},
      {"fenwa", "Fenwa",
       {"src/content", "public/assets", "public/favicon.ico", "public/fenwa-icon.svg", "public/fenwa-icon-light.svg",
        "public/apple-touch-icon.png", ".env", ".env.local", ".env.production"},
       server("fenwa")},
      {"astro-lurio", "Astro Lurio",
       {"src/content", "public/profile.jpg", "public/profile.png", "public/profile.webp", "public/favicon.png",
        "public/favicon-dark.png", "public/favicon-light.png", "public/open-graph.png", ".env", ".env.local",
        ".env.production"},
       github},
  };
}

// Folds A-Z only and does not depend on the locale. Used to compare repository names, where GitHub
// ignores case.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Steps by code point rather than byte, so white space outside ASCII is found as well.
bool has_white_space(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    CodePoint cp = code_point_at(text, i);
    if (cp.value >= 0 && is_white_space(cp.value)) return true;
    i = cp.next;
  }
  return false;
}

DetectedTheme detected_from_known(const KnownTheme& row, const std::filesystem::path& root, const nlohmann::json& package,
                                  std::string found_by, const std::vector<std::string>& user_paths) {
  DetectedTheme d;
  d.id = row.id;
  d.name = row.name;
  d.source = row.source;
  d.version = read_site_version(root, package, row.id == "astro-lurio");
  d.found_by = std::move(found_by);
  // Paths from the site's script replace the row's list instead of adding to it; the row's list
  // applies only when the script gave none.
  d.kept_paths = kept_paths(user_paths.empty() ? row.kept_paths : user_paths);
  return d;
}

// Position just after "const NAME" followed by a blank, a tab or "=".
std::optional<std::size_t> find_const_declaration(std::string_view script, std::string_view name) {
  const std::string needle = "const " + std::string(name);
  std::size_t from = 0;
  while (true) {
    std::size_t at = script.find(needle, from);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at + needle.size();
    // The check on the next character keeps "const REPO" from matching "const REPO_URL"; the
    // search then goes on behind the false match.
    if (end < script.size() && (script[end] == ' ' || script[end] == '\t' || script[end] == '=')) return end;
    from = end;
  }
}

bool is_js_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The index just after a string opened at `open`, and whether the same quote closed it.
std::pair<std::size_t, bool> skip_js_string(std::string_view s, std::size_t open) {
  const char quote = s[open];
  std::size_t i = open + 1;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\\') {
      // Jumping over the escaped character keeps \" from closing the string. The index may pass
      // the end here, which the final return covers.
      i += 2;
      continue;
    }
    if (c == quote) return {i + 1, true};
    // A plain quoted string cannot run over a line break, so it counts as unclosed and scanning
    // resumes at the break.
    if (c == '\n' && quote != '`') return {i, false};
    // Skips a ${...} part by counting braces, so a backtick inside it does not end the outer
    // template.
    if (quote == '`' && c == '$' && i + 1 < s.size() && s[i + 1] == '{') {
      int depth = 1;
      i += 2;
      while (i < s.size() && depth > 0) {
        if (s[i] == '{') ++depth;
        else if (s[i] == '}') --depth;
        ++i;
      }
      continue;
    }
    ++i;
  }
  return {s.size(), false};
}

std::string form_decode(std::string_view text) {
  std::string plus(text);
  // Plus signs must turn into blanks before percent decoding, or an encoded plus would be lost:
  // "a+b%2Bc" gives "a b+c".
  for (char& c : plus)
    if (c == '+') c = ' ';
  int length = 0;
  char* out = curl_easy_unescape(nullptr, plus.c_str(), static_cast<int>(plus.size()), &length);
  if (out == nullptr) return plus;
  // The length is passed explicitly because a decoded %00 would otherwise cut the text short.
  std::string decoded(out, static_cast<std::size_t>(length));
  curl_free(out);
  return decoded;
}

// A release server named by an https manifest address with a `product` query pair.
std::optional<ThemeSource> manifest_release_server(const std::string& address) {
  auto checked = check_web_url(address);
  if (!checked) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, checked->c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart p) -> std::optional<std::string> {
    char* out = nullptr;
    if (curl_url_get(url.get(), p, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string s(out);
    // The string handed out by curl belongs to the caller, so it is copied and then released with
    // curl_free.
    curl_free(out);
    return s;
  };
  auto host = part(CURLUPART_HOST);
  auto query = part(CURLUPART_QUERY);
  if (!host || host->empty() || !query) return std::nullopt;
  std::string_view rest = *query;
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    // The first pair named "product" decides and later ones are ignored: "v=1&product=my%20theme"
    // gives "my theme". Names are decoded before the comparison.
    if (form_decode(name) != "product") continue;
    ThemeSource s;
    s.kind = ThemeSource::Kind::ReleaseServer;
    s.host = *host;
    s.product = form_decode(value);
    return s;
  }
  return std::nullopt;
}

std::optional<ThemeSource> manifest_source(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  // "github:" has 7 bytes, so shorter text cannot match either form.
  if (text.size() < 7) return std::nullopt;
  if (text.starts_with("github:")) {
    std::string_view rest = text.substr(7);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    while (rest.ends_with('/')) rest.remove_suffix(1);
    std::size_t slash = rest.find('/');
    // Exactly one slash with text on both sides is accepted: "github:/owner/name/" gives
    // "owner/name", while "github:a/b/c" and "github:name" give nothing.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == rest.size() ||
        rest.find('/', slash + 1) != std::string_view::npos)
      return std::nullopt;
    ThemeSource s;
    s.repo = std::string(rest);
    return s;
  }
  if (text.size() > 7 && text.starts_with("https://")) return manifest_release_server(std::string(text));
  return std::nullopt;
}

}  // namespace

std::span<const KnownTheme> known_themes() {
  // Built on the first call and kept for the rest of the program, so the returned span stays
  // valid. The hosts are copied then, and later endpoint changes do not reach the rows.
  static const std::vector<KnownTheme> rows = make_known_themes();
  return rows;
}

std::string read_site_version(const std::filesystem::path& root, const nlohmann::json& package, bool prefer_file) {
  std::optional<std::string> file;
  if (auto bytes = read_regular_file(root / "VERSION", kVersionCap)) {
    // Trimming comes before the checks, so "1.2.0" with a final line break counts, while "version
    // 1.2" is refused for its inner blank.
    std::string_view v = trim_white_space(*bytes);
    if (!v.empty() && v.size() < 40 && !has_white_space(v)) file = std::string(v);
  }
  std::optional<std::string> pkg;
  if (package.is_object()) {
    auto it = package.find("version");
    if (it != package.end() && it->is_string()) {
      std::string_view v = trim_white_space(it->get_ref<const std::string&>());
      if (!v.empty()) pkg = std::string(v);
    }
  }
  // With VERSION 2.1.0 and package version 1.0.0, prefer_file gives 2.1.0 and otherwise 1.0.0;
  // either one stands in when the other is absent.
  if (prefer_file) return file ? *file : pkg ? *pkg : "0.0.0";
  return pkg ? *pkg : file ? *file : "0.0.0";
}

std::optional<std::string> read_script_constant(std::string_view script, std::string_view name) {
  auto at = find_const_declaration(script, name);
  if (!at) return std::nullopt;
  std::size_t i = *at;
  while (i < script.size() && is_js_space(script[i])) ++i;
  if (i >= script.size() || script[i] != '=') return std::nullopt;
  ++i;
  while (i < script.size() && is_js_space(script[i])) ++i;
  if (i >= script.size() || (script[i] != '"' && script[i] != '\'' && script[i] != '`')) return std::nullopt;
  const char quote = script[i];
  // Takes the raw text up to the next matching quote, without handling escapes. For const REPO =
  // "a/b" the result is a/b; a value that does not start with a quote gives nothing.
  std::size_t end = script.find(quote, i + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(script.substr(i + 1, end - i - 1));
}

// Collects the strings from the first "[" after the declaration up to the first "]" outside
// strings and comments. Text that ends early returns what was found so far.
std::vector<std::string> read_script_list(std::string_view s, std::string_view name) {
  std::vector<std::string> list;
  auto at = find_const_declaration(s, name);
  if (!at) return list;
  std::size_t i = s.find('[', *at);
  if (i == std::string_view::npos) return list;
  ++i;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'' || c == '`') {
      auto [next, closed] = skip_js_string(s, i);
      // next lies one past the closing quote, so two bytes are taken off for the quotes: "ab"
      // opened at 0 gives next 4 and length 2.
      if (closed) list.emplace_back(s.substr(i + 1, next - i - 2));
      i = next;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Comments are skipped whole, so a quoted path that is commented out does not enter the list
      // and a "]" there does not end it.
      std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      std::size_t end = s.find('\n', i + 2);
      i = end == std::string_view::npos ? s.size() : end;
    } else if (c == ']') {
      break;
    } else {
      ++i;
    }
  }
  return list;
}

UpdateScriptInfo read_update_script(std::string_view script) {
  UpdateScriptInfo info;
  info.releases_host = read_script_constant(script, "RELEASES_HOST");
  info.product = read_script_constant(script, "PRODUCT");
  info.repo = read_script_constant(script, "REPO");
  info.user_paths = read_script_list(script, "USER_PATHS");
  // A script that names the VERSION file in quotes makes that file the preferred version source
  // for themes outside the table.
  info.mentions_version =
      script.find("'VERSION'") != std::string_view::npos || script.find("\"VERSION\"") != std::string_view::npos;
  return info;
}

// Repeats are not removed: a list that already has ".env*" ends up with it twice.
std::vector<std::string> kept_paths(std::vector<std::string> list) {
  if (list.empty()) list.emplace_back("src/content");
  for (const char* fixed : {"src/themes/custom", "README.md", ".github", ".vscode", ".env*"}) list.emplace_back(fixed);
  return list;
}

std::string theme_display_name(std::string_view package_name) {
  std::size_t slash = package_name.rfind('/');
  std::string last(slash == std::string_view::npos ? package_name : package_name.substr(slash + 1));
  for (char& c : last)
    if (c == '-' || c == '_') c = ' ';
  // Trimming follows the replacement, so a leading or trailing "-" or "_" leaves no blank at the
  // edges.
  return upper_first(trim_white_space(last));
}

std::optional<DetectedTheme> detect_theme(const std::filesystem::path& root, const std::optional<std::string>& choice) {
  if (choice && *choice == "off") return std::nullopt;

  nlohmann::json package = parse_json_or_discarded(read_text(root / "package.json", kPackageCap));
  // Turning unparsable JSON into null lets the is_object checks below treat a broken package.json
  // like an absent one.
  if (package.is_discarded()) package = nullptr;
  std::string package_name;
  if (package.is_object()) {
    auto it = package.find("name");
    if (it != package.end() && it->is_string()) package_name = trim_white_space(it->get_ref<const std::string&>());
  }
  const UpdateScriptInfo script = read_update_script(read_text(root / "scripts" / "update.mjs", kScriptCap));
  const std::string unlisted_version = read_site_version(root, package, script.mentions_version);
  const auto rows = known_themes();

  // A choice that names no row is not an error; detection goes on with the site's own files.
  if (choice) {
    for (const KnownTheme& row : rows)
      if (row.id == *choice) return detected_from_known(row, root, package, "choice", {});
  }

  if (package.is_object()) {
    auto manifest = package.find("astroTheme");
    if (manifest != package.end() && manifest->is_object()) {
      auto source_text = manifest->find("source");
      if (source_text != manifest->end() && source_text->is_string()) {
        // A source in neither accepted form leaves this block without a result, and the update
        // script is tried next.
        if (auto source = manifest_source(source_text->get_ref<const std::string&>())) {
          DetectedTheme d;
          d.id = package_name.empty() ? "theme" : package_name;
          d.name = package_name.empty() ? "Theme" : theme_display_name(package_name);
          d.source = *source;
          d.version = unlisted_version;
          d.found_by = "manifest";
          std::vector<std::string> user;
          auto user_member = manifest->find("user");
          // An array is used even when empty, and kept_paths() then puts "src/content" in; entries
          // that are not strings are skipped. The default applies only when there is no array.
          if (user_member != manifest->end() && user_member->is_array()) {
            for (const auto& entry : *user_member)
              if (entry.is_string()) user.push_back(entry.get<std::string>());
          } else {
            user = {"src/content", ".env*"};
          }
          d.kept_paths = kept_paths(std::move(user));
          return d;
        }
      }
    }
  }

  // Both constants are needed. When the product matches a row, the row's host is used and the
  // script's host is ignored.
  if (script.releases_host && script.product) {
    for (const KnownTheme& row : rows)
      if (!row.source.is_github() && row.source.product == *script.product)
        return detected_from_known(row, root, package, "update script", script.user_paths);
    DetectedTheme d;
    d.id = *script.product;
    d.name = package_name.empty() ? *script.product : package_name;
    d.source.kind = ThemeSource::Kind::ReleaseServer;
    d.source.host = *script.releases_host;
    d.source.product = *script.product;
    d.version = unlisted_version;
    d.found_by = "update script";
    d.kept_paths = kept_paths(script.user_paths);
    return d;
  }
  if (script.repo) {
    for (const KnownTheme& row : rows)
      if (row.source.is_github() && ascii_iequal(row.source.repo, *script.repo))
        return detected_from_known(row, root, package, "update script", script.user_paths);
    DetectedTheme d;
    std::size_t slash = script.repo->rfind('/');
    // The id is the part after the last slash: "owner/my-theme" gives "my-theme".
    d.id = slash == std::string::npos ? *script.repo : script.repo->substr(slash + 1);
    d.name = package_name.empty() ? *script.repo : package_name;
    d.source.repo = *script.repo;
    d.version = unlisted_version;
    d.found_by = "update script";
    d.kept_paths = kept_paths(script.user_paths);
    return d;
  }

  // The package name comes last and must equal a row's id exactly, case included.
  for (const KnownTheme& row : rows)
    if (row.id == package_name) return detected_from_known(row, root, package, "package name", {});
  return std::nullopt;
}

// Writes only the source fields that belong to its kind. The built_in flag is left out, so a
// reader cannot tell a table source from one the site named.
nlohmann::ordered_json detected_theme_json(const DetectedTheme& theme) {
  nlohmann::ordered_json source = nlohmann::ordered_json::object();
  if (theme.source.is_github()) {
    source["kind"] = "github";
    source["repo"] = theme.source.repo;
  } else {
    source["kind"] = "release-server";
    source["host"] = theme.source.host;
    source["product"] = theme.source.product;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = theme.id;
  out["name"] = theme.name;
  out["source"] = std::move(source);
  out["version"] = theme.version;
  out["foundBy"] = theme.found_by;
  return out;
}

}  // namespace wexa
