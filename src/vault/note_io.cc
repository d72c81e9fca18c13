/*
 * Carries the content of notes and text files between the disk and the caller. A command that
 * takes a path first has confine_to_vault turn it into a canonical one, applies its own tests of
 * kind or size, and then reads or writes that canonical path through the beneath calls. Both
 * saving commands end in write_existing, and both reading commands go through read_capped with
 * their own cap and sentence. Errors travel as text in std::expected until a command turns them
 * into a Result with fail.
 */
#include "vault/note_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>
#include "shell/unicode_chars.h"
#include "shell/atomic_write.h"
#include "shell/error_wording.h"
#include "shell/io_error.h"
#include "shell/path_keys.h"
#include "shell/text_helpers.h"
#include "vault/beneath.h"
#include "vault/gate.h"
#include "vault/listing.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> as_path(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return fs::path(*text);
}

// Links are followed, so a link to a folder counts as one. A failed stat answers false, so a path
// that is gone is not refused here but left to the later steps.
bool is_folder(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes a whole code point, not a byte, so letters and numerals beyond ASCII stay in the name, as
// in "über-café".
bool is_name_char(int c) { return c == ' ' || c == '-' || c == '_' || is_alphabetic(c) || is_numeric(c); }

Result write_existing(const fs::path& canonical, std::string_view content, const std::optional<std::string>& expected) {
  // The canonical path: a note that is a link inside the vault updates the file it points to,
  // and the link stays. Its folder is opened beneath the project, so a folder swapped for a
  // link since the check is refused, and one that vanished is not made again.
  WriteOptions options;
  // Without an expected text no comparison is asked for, and the write goes ahead whatever the
  // file holds by now.
  if (expected) options.replaces = *expected;
  auto written = write_beneath(canonical, content, options);
  if (!written && leads_out(written.error())) return fail("path escapes vault");
  if (!written) return fail(describe_io_error(written.error(), canonical));
  return json(nullptr);
}

// Takes the read's whole result, so a failed read passes through with its own error. The bytes are
// only tested, never altered: a byte order mark and CRLF line breaks stay.
std::expected<std::string, std::string> checked_text(std::expected<std::string, std::string> bytes) {
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return bytes;
}

// The note's sentence says MiB, as the app's sentences do; the file's is the one callers match.
std::string note_too_large(std::uint64_t size) { return describe_too_large("This note", "open", size, kNoteTextCap); }

std::string file_too_large(std::uint64_t size) {
  // Shifting by 20 divides by 1048576, so the cap of 52428800 is shown as 50.
  return fmt::format("file too large to display ({} bytes, cap is {} MB)", size, kFileBytesCap >> 20);
}

// The bytes of the file `canonical` when they are at most `cap`; the too-large sentence
// otherwise, also for a file that grew past the cap since it was measured.
std::expected<std::string, std::string> read_capped(const fs::path& canonical, std::string (*too_large)(std::uint64_t),
                                                    std::uint64_t cap) {
  struct stat st;
  if (::stat(canonical.c_str(), &st) != 0) return std::unexpected(system_error_text(errno));
  // Measured before reading, so an oversized file is refused with its real size and without
  // loading it.
  if (static_cast<std::uint64_t>(st.st_size) > cap)
    return std::unexpected(too_large(static_cast<std::uint64_t>(st.st_size)));
  // One byte past the cap is asked for, because a read stopped at the cap itself would pass off a
  // grown file as whole. The size named in that case is cap + 1, however large the file has
  // become.
  auto bytes = read_beneath(canonical, cap + 1);
  if (bytes && bytes->size() > cap) return std::unexpected(too_large(bytes->size()));
  return bytes;
}

}  // namespace

std::optional<std::string> refuse_unopenable_note(std::string_view content) {
  // Exactly the cap is let through, the same bound as in read_capped, so a text that can be saved
  // can be opened again.
  if (content.size() <= kNoteTextCap) return std::nullopt;
  return describe_too_large("This note", "save", content.size(), kNoteTextCap) + " Nothing was written.";
}

// Goes by the last name alone and never looks at the disk, so a folder called folder.md passes
// too; write_note tests for folders itself.
bool is_markdown_path(const fs::path& path) { return file_kind_of(path.filename().native()) == "markdown"; }

bool is_editable_text_path(const fs::path& path) { return file_kind_of(path.filename().native()) == "text"; }

std::string quick_note_slug(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  std::string mapped;
  for (std::size_t i = 0; i < trimmed.size();) {
    // next is the index after the whole character, so a letter of several bytes is copied complete
    // and a replaced one leaves a single '-'.
    auto [c, next] = code_point_at(trimmed, i);
    if (is_name_char(c)) mapped.append(trimmed.substr(i, next - i));
    else mapped.push_back('-');
    i = next;
  }
  std::string slug(trim_white_space(mapped));
  // Only plain spaces are left to change, since a tab inside the name became '-' above. Each gives
  // its own dash: "a  b" becomes "a--b".
  for (char& c : slug)
    if (c == ' ') c = '-';
  slug = unicode_lower(slug);
  // Only a name of nothing but white space ends up empty; "!" gives "-".
  return slug.empty() ? "untitled" : slug;
}

std::expected<std::string, std::string> read_file_whole(const fs::path& path, std::size_t limit) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once instead of waiting for one.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(system_error_text(errno));
  return read_open_file(fd.get(), limit);
}

std::expected<std::string, std::string> read_note_text(const fs::path& path) {
  return checked_text(read_file_whole(path));
}

std::expected<std::string, std::string> read_note_text_beneath(const fs::path& canonical) {
  return checked_text(read_beneath(canonical, std::numeric_limits<std::size_t>::max()));
}

std::expected<std::string, std::string> read_walked_path(const fs::path& vault, const fs::path& path,
                                                         std::size_t limit) {
  auto real = canonical_path(path);
  if (!real) return std::unexpected(real.error());
  // Tested on the real path as it is now, and needed beside read_beneath, which holds only to the
  // open project and not to this vault. The vault is to be passed already resolved, as read_notes
  // does.
  if (!is_same_or_under(*real, vault)) return std::unexpected(std::string("path escapes vault"));
  return read_beneath(*real, limit);
}

std::expected<std::string, std::string> read_walked_note_text(const fs::path& vault, const fs::path& path) {
  return checked_text(read_walked_path(vault, path, std::numeric_limits<std::size_t>::max()));
}

Result read_note(std::string_view vault, std::string_view path) {
  auto target = confine_to_vault(fs::path(vault), fs::path(path));
  if (!target) return fail(target.error());
  // Capped: a note of tens of MB takes the page down however it is shown.
  auto text = checked_text(read_capped(*target, note_too_large, kNoteTextCap));
  if (!text) return fail(text.error());
  return json(std::move(*text));
}

Result write_note(std::string_view vault, std::string_view path, std::string_view content,
                  const std::optional<std::string>& expected) {
  auto target = confine_to_vault(fs::path(vault), fs::path(path));
  if (!target) return fail(target.error());
  // Judged on the resolved target, so for a link the name of the file it points to decides.
  if (is_folder(*target) || !is_markdown_path(*target)) return fail("not a markdown file");
  if (auto refused = refuse_unopenable_note(content)) return fail(*refused);
  return write_existing(*target, content, expected);
}

Result read_file_bytes(std::string_view vault, std::string_view path, const std::optional<std::string>& project_root) {
  auto target = confine_to_vault(fs::path(vault), fs::path(path), as_path(project_root));
  if (!target) return fail(target.error());
  struct stat st;
  if (::stat(target->c_str(), &st) != 0) return fail(system_error_text(errno));
  // Tested here so that a folder gets this sentence; the read would answer "Is a directory (os
  // error 21)", as read_note does.
  if (S_ISDIR(st.st_mode)) return fail("not a file");
  auto bytes = read_capped(*target, file_too_large, kFileBytesCap);
  if (!bytes) return fail(bytes.error());
  // Binary rather than a string, because the bytes need not be UTF-8, which a JSON string has to
  // be when it is written out.
  return json::binary(json::binary_t::container_type(bytes->begin(), bytes->end()));
}

Result write_text_file(std::string_view vault, std::string_view path, std::string_view content,
                       const std::optional<std::string>& project_root, const std::optional<std::string>& expected) {
  auto target = confine_to_vault(fs::path(vault), fs::path(path), as_path(project_root));
  if (!target) return fail(target.error());
  // Markdown is a kind of its own and refused here, so a note cannot get around write_note's size
  // test this way.
  if (is_folder(*target) || !is_editable_text_path(*target)) return fail("not an editable text file");
  return write_existing(*target, content, expected);
}

Result create_note(std::string_view vault, std::string_view name) {
  auto folder = resolve_project_path(vault);
  if (!folder) return fail(folder.error());
  const std::string base = quick_note_slug(name);
  for (std::uint64_t n = 0;; ++n) {
    auto path = *folder / (n == 0 ? base + ".md" : fmt::format("{}-{}.md", base, n));
    struct stat st;
    // lstat, so a link whose target is gone still counts as a taken name.
    if (::lstat(path.c_str(), &st) == 0) continue;
    // Create-new rather than replace: a note made under this name since the look stays whole.
    auto made = create_beneath(path, "");
    if (made) return json(path_display(path));
    // EEXIST means the name was taken after the look, and the next number is tried. Other errors
    // must end the loop, or a folder that cannot be written to would keep it running.
    if (made.error().code != EEXIST) return fail(made.error().text);
  }
}

}  // namespace wexa
