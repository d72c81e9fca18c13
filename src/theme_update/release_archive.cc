/*
 * Downloads a theme release from GitHub or a release server and unpacks the zip in memory into a
 * map from site path to bytes. Both download routes go through fetch_archive, which applies the
 * size cap and turns transfer errors into sentences for the user. The reader works on the bytes
 * alone: a first pass over the names finds the shared top folder, a second filters the entries and
 * reads the rest, checking size and CRC. Any failure gives up the whole result, so a caller never
 * gets a partial map.
 */
#include "theme_update/release_archive.h"

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <memory>

#include <fmt/format.h>

#include "shell/unicode_chars.h"
#include "shell/path_keys.h"
#include "shell/web_url.h"
#include "theme_update/release_lookup.h"

namespace wexa {
namespace {

constexpr std::chrono::seconds kDownloadTimeout{300};
// Bounds the memory set aside on the strength of a declared size alone; a larger entry is still
// read in full, with the string growing as data arrives.
constexpr std::size_t kReserveCap = std::size_t{64} << 20;
constexpr const char* kTooLarge = "The release is larger than a theme would be.";
constexpr const char* kNotAZip = "The download is not a zip Wexa can read.";

HttpRequest archive_request(std::string url) {
  HttpRequest request = theme_request(std::move(url), kDownloadTimeout, kMaxReleaseBytes);
  request.check_head = [](const ResponseHead& head) -> std::optional<std::string> {
    // Other statuses pass, so that the caller can report the status instead of a size.
    if (head.status != 200) return std::nullopt;
    if (auto length = head.content_length(); length && *length > kMaxReleaseBytes) return std::string(kTooLarge);
    return std::nullopt;
  };
  return request;
}

// The answer of an archive request: the error of the transfer mapped to its sentence.
std::expected<HttpResponse, std::string> fetch_archive(std::string url) {
  auto response = http_get(archive_request(std::move(url)));
  if (!response) {
    // The sentence from check_head comes back as the transfer's error, so it is told apart from
    // connection failures by its text.
    if (response.error() == kTooLarge) return std::unexpected(std::string(kTooLarge));
    return std::unexpected(std::string(kThemeUnreachable));
  }
  // Covers a body that outgrows the cap without its head having declared it. An error status with
  // a long body is still reported by its status.
  if (response->head.status == 200 && response->over_cap) return std::unexpected(std::string(kTooLarge));
  return response;
}

std::expected<ReleaseDownload, std::string> download_from_github(const DetectedTheme& theme,
                                                                 const std::optional<std::string>& version,
                                                                 const ThemeEndpoints& endpoints) {
  if (!version) return std::unexpected(std::string("A GitHub release is downloaded by its tag."));
  // Projects tag releases with or without a "v", so 1.4.0 is tried as "1.4.0" and then "v1.4.0".
  // Only a 404 leads to the second try; a rate limit or any other failure ends the loop at once.
  for (const std::string& tag : {*version, "v" + *version}) {
    auto url = github_repo_url(theme.source, endpoints, "/zipball/" + tag);
    if (!url) return std::unexpected(url.error());
    auto checked = check_web_url(*url);
    if (!checked) return std::unexpected(checked.error());
    auto response = fetch_archive(*checked);
    if (!response) return std::unexpected(response.error());
    const int status = response->head.status;
    if (status == 404) continue;
    if (status == 403 || status == 429) return std::unexpected(std::string(kGitHubRateLimited));
    if (status != 200) return std::unexpected(fmt::format("GitHub answered {}. Try again in a minute.", status));
    // The version stays as it was asked for, without the "v", even when the second tag was the one
    // that matched.
    return ReleaseDownload{std::move(response->body), *version};
  }
  return std::unexpected(fmt::format("{} {} is not on GitHub.", theme.name, *version));
}

// Gives "" for a missing header and for one with a byte outside printable ASCII and tab; otherwise
// the trimmed value, so " v2.0 " becomes "v2.0".
std::string served_version(const ResponseHead& head) {
  auto value = head.header("x-version");
  if (!value) return "";
  for (unsigned char c : *value)
    if (c != '\t' && (c < 32 || c > 126)) return "";
  return std::string(trim_white_space(*value));
}

std::expected<ReleaseDownload, std::string> download_from_server(const DetectedTheme& theme,
                                                                 const std::optional<std::string>& version,
                                                                 const ThemeEndpoints& endpoints) {
  auto base = release_server_base(theme.source, endpoints);
  if (!base) return std::unexpected(base.error());
  std::string url = *base + "/download?product=" + form_encode(theme.source.product);
  if (version) url += "&version=" + form_encode(*version);
  auto checked = check_web_url(url);
  if (!checked) return std::unexpected(checked.error());
  auto response = fetch_archive(*checked);
  if (!response) return std::unexpected(response.error());
  const int status = response->head.status;
  if (status != 200) return std::unexpected(fmt::format("The update server answered {}. Try again in a minute.", status));
  std::string served = served_version(response->head);
  // Versions are compared by meaning, not by text: "v2.0" satisfies a request for "2.0.0", while a
  // missing header does not. When no version was asked for, an empty one is passed on and the
  // caller has to know the version from elsewhere.
  if (version && compare_versions(served, *version) != std::strong_ordering::equal)
    return std::unexpected(std::string("That version is not offered."));
  return ReleaseDownload{std::move(response->body), std::move(served)};
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Some Windows tools write backslashes into zip names. Both passes over the archive convert them,
// so "theme\docs\a.md" counts towards the top folder "theme" and is stripped of it like the
// others.
std::string slashed(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Links and devices never become site files; only regular files (or entries without Unix
// modes) are read.
bool is_special_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  // The Unix mode sits in the upper 16 bits: attributes of 0xA1FF0000 give mode 0xA1FF, a symbolic
  // link with permissions 0777. A type of 0 means that the archiver stored no file type, and such
  // an entry is read as a file.
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  const mode_t type = mode & S_IFMT;
  return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// The top folder ("repo-abc/") that every file name shares, or "".
std::string release_top_folder(zip_t* archive, zip_int64_t count) {
  std::optional<std::string> top;
  bool any = false;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (raw == nullptr) continue;
    std::string name = slashed(raw);
    // Folder entries have no say, so the wrapper's own "repo-abc/" or a stray empty folder does
    // not change the result.
    if (name.ends_with('/')) continue;
    std::size_t slash = name.find('/');
    // One file at the root is enough to show that there is no wrapper. Files that the reader later
    // skips count here too.
    if (slash == std::string::npos) return "";
    std::string first = name.substr(0, slash);
    if (any && first != *top) return "";
    top = first;
    any = true;
  }
  return any ? *top + "/" : "";
}

// Discarding closes the archive without writing anything back, which fits one that is only read.
// Entries are held by a variable inside the loop, so they are closed before the archive.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::expected<ReleaseDownload, std::string> download_release(const DetectedTheme& theme,
                                                             const std::optional<std::string>& version,
                                                             const ThemeEndpoints& endpoints) {
  return theme.source.is_github() ? download_from_github(theme, version, endpoints)
                                  : download_from_server(theme, version, endpoints);
}

std::expected<ReleaseFiles, std::string> read_release_zip(std::string_view bytes,
                                                          std::span<const std::string> kept_patterns) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer: it only borrows the bytes, which must stay alive
  // until the archive is closed on return.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::unexpected(std::string(kNotAZip));
  }
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // A successful open takes over the source; after a failed one it still belongs to this
    // function.
    zip_source_free(source);
    return std::unexpected(std::string(kNotAZip));
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return std::unexpected(std::string(kNotAZip));
  // Folders and entries skipped later count as well, unlike in the byte total below.
  if (static_cast<std::uint64_t>(count) > kMaxReleaseEntries)
    return std::unexpected(std::string("The release holds more files than a theme would."));

  const std::string top = release_top_folder(archive.get(), count);
  ReleaseFiles files;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    // The filters need the name and the limits need the declared size, so an entry lacking either
    // makes the whole archive unreadable.
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return std::unexpected(std::string(kNotAZip));
    std::string name = slashed(st.name);
    if (name.ends_with('/')) continue;
    std::string_view path = name;
    // With the top "repo-abc/", "repo-abc/src/a.md" becomes "src/a.md". The path is a view into
    // name, which must therefore outlive it.
    if (!top.empty() && path.starts_with(top)) path.remove_prefix(top.size());
    while (path.starts_with('/')) path.remove_prefix(1);
    if (path.empty()) continue;
    bool plain = true;
    // Checks the components one by one, so "../evil.txt" and "a//b.txt" both fail on a single
    // piece. A bad name drops that entry only, not the archive.
    for (std::size_t start = 0; plain;) {
      std::size_t slash = path.find('/', start);
      plain = is_plain_name(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    if (!plain || is_skipped_path(path) || matches_kept_path(path, kept_patterns)) continue;
    if (is_special_entry(archive.get(), index)) continue;

    // Only entries that passed the filters count, and they count before being unpacked. A path
    // that occurs twice is counted twice.
    total += st.size;
    if (total > kMaxReleaseBytes) return std::unexpected(std::string(kTooLarge));

    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return std::unexpected(std::string(kNotAZip));
    std::string data;
    data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, kReserveCap)));
    // Read to at most the declared size + 1: more data than the directory promised is damage,
    // and a lying entry never unpacks further than that.
    const std::uint64_t limit = st.size + 1;
    char buffer[65536];
    while (data.size() < limit) {
      // An entry declared as 5 bytes has a limit of 6. If it is honest, the read after the fifth
      // byte returns 0; if a sixth arrives, the loop ends and the size check refuses it. Data that
      // stops early fails the same check.
      const auto want = static_cast<zip_uint64_t>(std::min<std::uint64_t>(sizeof buffer, limit - data.size()));
      zip_int64_t got = zip_fread(entry.get(), buffer, want);
      if (got < 0) return std::unexpected(std::string(kNotAZip));
      if (got == 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
    }
    if (data.size() != st.size) return std::unexpected(std::string(kNotAZip));
    // The reader does not check every stored entry's CRC itself; a damaged file must not pass.
    if (st.valid & ZIP_STAT_CRC) {
      // For an empty file the loop below does not run and the value stays 0, the CRC of no data.
      uLong crc = crc32(0L, Z_NULL, 0);
      for (std::size_t at = 0; at < data.size();) {
        // zlib takes the length as uInt, hence the cast of a bounded chunk. Under the release cap
        // one chunk already covers a whole entry.
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(data.size() - at, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), chunk);
        at += chunk;
      }
      if (crc != st.crc) return std::unexpected(std::string(kNotAZip));
    }
    // When two entries give the same path, the later one wins.
    files.insert_or_assign(std::string(path), std::move(data));
  }
  return files;
}

bool is_skipped_path(std::string_view path) {
  std::size_t first_end = path.find('/');
  // Without a slash the whole path is the first component, so a bare "dist" is skipped too.
  // Components are compared whole and with case: "distx" and "docs/dist/a.txt" pass.
  std::string_view first = path.substr(0, first_end);
  for (std::string_view top : {"node_modules", ".git", ".astro", ".netlify", ".vercel", "dist", ".claude", "_worktrees"})
    if (first == top) return true;
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece == ".wexa" || piece == ".obsidian") return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool matches_kept_path(std::string_view raw_path, std::span<const std::string> patterns) {
  // Kept paths are written by hand in a theme's manifest; a case slip must not let a release
  // overwrite the user's files, so letters compare without case.
  const std::string path = ascii_lower(raw_path);
  const std::size_t path_slash = path.rfind('/');
  // No value stands for a file at the root. That lets ".env*", which has no folder either, match
  // ".env.local" but not "config/.env".
  const std::optional<std::string_view> path_folder =
      path_slash == std::string::npos ? std::nullopt : std::optional<std::string_view>(std::string_view(path).substr(0, path_slash));
  const std::string_view path_name = path_slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(path_slash + 1);
  for (const std::string& raw : patterns) {
    std::string pattern = ascii_lower(trim_white_space(raw));
    while (pattern.ends_with("/**")) pattern.resize(pattern.size() - 3);
    while (pattern.ends_with('/')) pattern.pop_back();
    if (pattern.empty()) continue;
    // A trailing star covers names in that one folder, not below it: "public/favicon*" matches
    // "public/favicon-dark.png" but not "public/img/favicon.png". A star anywhere else is an
    // ordinary character.
    if (pattern.ends_with('*')) {
      pattern.pop_back();
      std::size_t slash = pattern.rfind('/');
      std::optional<std::string_view> folder;
      std::string_view prefix = pattern;
      if (slash != std::string::npos) {
        folder = std::string_view(pattern).substr(0, slash);
        prefix = std::string_view(pattern).substr(slash + 1);
      }
      if (folder == path_folder && path_name.starts_with(prefix)) return true;
      continue;
    }
    // The character after the pattern must be a slash, or "src/content" would also cover
    // "src/contents.md".
    if (path == pattern || (path.starts_with(pattern) && path.size() > pattern.size() && path[pattern.size()] == '/'))
      return true;
  }
  return false;
}

}  // namespace wexa
