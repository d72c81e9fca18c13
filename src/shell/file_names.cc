/*
 * Makes file names from user text and stores images under them without replacing anything.
 * write_unique_file checks the extension, slugs the stem, opens the folder, then tries numbered
 * names until a create succeeds. Work after the open goes through the folder's descriptor, so
 * names resolve in that same folder even if its path changes meanwhile.
 */
#include "shell/error_wording.h"
#include "shell/file_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "shell/atomic_write.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"

namespace wexa {
namespace {

// Lower case and without the dot, because the extension is compared after both have been
// normalised.
constexpr std::array<std::string_view, 7> kImageExtensions = {"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"};

// Beyond ASCII, letters come from the Alphabetic property and digits from the three Unicode number
// categories. An underscore is not kept.
bool is_slug_char(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Touches only A to Z, so the bytes of longer UTF-8 characters pass unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// For "__init__" the first underscore is set aside, the second adds nothing because no kept
// character precedes it, "init" is copied, the tail becomes one hyphen and is trimmed: "_init".
std::string slugify(std::string_view text) {
  std::string slug;
  if (text.size() > 1 && text.front() == '_') {
    slug = "_";
    text.remove_prefix(1);
  }
  // Lowered as a whole, because case can depend on neighbours, as with the final sigma in Greek.
  std::string lower = unicode_lower(text);
  const auto* s = reinterpret_cast<const uint8_t*>(lower.data());
  const auto n = static_cast<int32_t>(lower.size());
  bool joined = false;
  for (int32_t i = 0; i < n;) {
    int32_t start = i;
    UChar32 c;
    // Advances i past one character and makes c negative for malformed bytes, which then count as
    // separators.
    U8_NEXT(s, i, n, c);
    if (c >= 0 && is_slug_char(c)) {
      slug.append(lower, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
      joined = true;
    } else if (joined) {
      slug.push_back('-');
      joined = false;
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  // A bare "_" means that only the set-aside prefix was left.
  if (slug.empty() || slug == "_") return "untitled";
  return slug;
}

std::expected<std::string, std::string> write_unique_file(const std::filesystem::path& folder,
                                                          std::string_view name_hint, std::string_view bytes,
                                                          const std::function<int()>& open_folder) {
  std::filesystem::path hint{std::string(name_hint)};
  std::filesystem::path file_name = hint.filename();
  // ".png" is a name without extension, as path rules read it.
  std::string ext = file_name.extension().native();
  if (!ext.empty()) ext.erase(0, 1);
  // The extension is quoted in the error, so invalid bytes are dropped to keep that sentence valid
  // text.
  if (!is_valid_utf8(ext)) ext.clear();
  ext = ascii_lower(ext);
  bool allowed = false;
  for (auto known : kImageExtensions) allowed = allowed || ext == known;
  if (!allowed) return std::unexpected("file type not allowed: ." + ext);

  std::string slug = slugify(utf8_lossy(file_name.stem().native()));

  int dir = -1;
  if (open_folder) {
    dir = open_folder();
    // errno is read at once, before another call can change it.
    if (dir < 0) return std::unexpected(describe_io_error(io_error_from(errno), folder));
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(describe_io_error(io_error_from(ec.value()), folder));
    dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::unexpected(describe_io_error(io_error_from(errno), folder));
  }
  // Closes the folder on every return below, including a descriptor handed over by open_folder.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{dir};

  for (std::uint64_t n = 0;; ++n) {
    std::string name = n == 0 ? slug + "." + ext : slug + "-" + std::to_string(n) + "." + ext;
    auto path = folder / name;
    // A look first spares writing the bytes for every taken name; the create itself is what
    // guarantees nothing is replaced when a parallel call takes the name in between.
    struct stat st;
    // Links are not followed, so even a dangling link counts as a taken name.
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    auto made = create_file_atomic_at(dir, name, path, bytes);
    if (made) return path_display(path);
    // EEXIST means another call won the name, so the loop moves on to the next number; other
    // errors end it.
    if (made.error().code != EEXIST) return std::unexpected(describe_io_error(made.error(), path));
  }
}

}  // namespace wexa
