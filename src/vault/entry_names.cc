/*
 * Splits file names into text parts and finds a name that no other entry holds. The stem and the
 * extension are both cut from what name_text returns, so a name that is not UTF-8 gives empty text
 * for either. claim_free_name owns only the loop: its callers supply the candidates, the check,
 * the claim and the error wording. The test hook is shared between threads behind a mutex and runs
 * between check and claim.
 */
#include "vault/entry_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "shell/text_helpers.h"

namespace wexa {
namespace fs = std::filesystem;
namespace {

std::mutex g_hook_mutex;
std::function<void(const fs::path&)> g_before_claim;

// The position of the extension's dot, or npos (none, or only a leading dot).
std::size_t extension_dot(std::string_view name) {
  auto dot = name.rfind('.');
  // In "a." the dot is at 1, so it does count: the stem is "a" and the extension is empty.
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

bool entry_exists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string name_text(const fs::path& path) {
  std::string name = path.filename().native();
  return is_valid_utf8(name) ? name : std::string();
}

std::string stem_text(const fs::path& path) {
  std::string name = name_text(path);
  auto dot = extension_dot(name);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extension_text(const fs::path& path) {
  std::string name = name_text(path);
  auto dot = extension_dot(name);
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

void run_before_claim_hook(const fs::path& target) {
  // The hook is copied under the lock and called after its release, so a hook that itself calls
  // set_before_claim_hook does not deadlock on g_hook_mutex.
  std::function<void(const fs::path&)> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_before_claim;
  }
  if (hook) hook(target);
}

std::string clean_folder_name(std::string_view name) {
  auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!name.empty() && white(name.front())) name.remove_prefix(1);
  while (!name.empty() && white(name.back())) name.remove_suffix(1);
  // White space is not trimmed a second time, so ". a" keeps its inner space and comes out as "
  // a".
  auto strip = [](char c) { return c == '/' || c == '\\' || c == '.'; };
  while (!name.empty() && strip(name.front())) name.remove_prefix(1);
  while (!name.empty() && strip(name.back())) name.remove_suffix(1);
  return std::string(name);
}

void set_before_claim_hook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_before_claim = std::move(hook);
}

std::expected<fs::path, std::string> claim_free_name(
    std::string_view name, const std::function<fs::path(std::size_t)>& candidate,
    const std::function<bool(const fs::path&)>& is_free,
    const std::function<std::expected<void, IoError>(const fs::path&)>& claim, const ClaimWording& word) {
  // Names that is_free rejects use up the bound too, so the loop ends even when no claim is ever
  // tried.
  for (std::size_t n = 0; n < kMaxNameCandidates; ++n) {
    fs::path target = candidate(n);
    if (!is_free(target)) continue;
    run_before_claim_hook(target);
    auto claimed = claim(target);
    if (claimed) return target;
    // Another program took the name between the look and the claim.
    if (claimed.error().code == EEXIST) continue;
    return std::unexpected(word(claimed.error(), target));
  }
  return std::unexpected("no free name for " + std::string(name));
}

}  // namespace wexa
