#include "vault/gate.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "shell/io_error.h"
#include "shell/path_keys.h"

namespace wexa {
namespace {

constexpr const char* kOpenFirst = "Open a project first.";
constexpr const char* kOutside = "That location is outside the open project.";
constexpr const char* kEscapes = "path escapes vault";

// The open project: written only by the vault listing, read by the gate. Both paths are
// canonical; they are replaced together and never cleared.
struct OpenProject {
  std::mutex mutex;
  std::optional<OpenProjectPaths> paths;
};

OpenProject& record() {
  static OpenProject r;
  return r;
}

}  // namespace

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::unexpected(system_error_text(errno));
  return std::filesystem::path(real.get());
}

std::expected<std::filesystem::path, std::string> resolve_project_path(std::string_view path) {
  auto canonical = canonical_path(std::filesystem::path(path));
  if (!canonical) return canonical;
  if (auto ok = ensure_in_open_project(*canonical); !ok) return std::unexpected(ok.error());
  return canonical;
}

std::expected<void, std::string> ensure_in_open_project(const std::filesystem::path& canonical) {
  auto& r = record();
  std::lock_guard lock(r.mutex);
  if (!r.paths) return std::unexpected(std::string(kOpenFirst));
  if (is_same_or_under(canonical, r.paths->vault)) return {};
  if (r.paths->root && is_same_or_under(canonical, *r.paths->root)) return {};
  return std::unexpected(std::string(kOutside));
}

bool in_open_project(const std::filesystem::path& canonical) {
  return ensure_in_open_project(canonical).has_value();
}

void set_open_project(const std::filesystem::path& vault, const std::optional<std::filesystem::path>& astro_root) {
  auto& r = record();
  std::lock_guard lock(r.mutex);
  r.paths = OpenProjectPaths{vault, astro_root};
}

std::optional<OpenProjectPaths> open_project() {
  auto& r = record();
  std::lock_guard lock(r.mutex);
  return r.paths;
}

std::expected<std::filesystem::path, std::string> confine_to_vault(
    const std::filesystem::path& vault, const std::filesystem::path& target,
    const std::optional<std::filesystem::path>& second_root) {
  auto root = resolve_project_path(vault.string());
  if (!root) return root;
  auto canonical = canonical_path(target);
  if (!canonical) return canonical;
  if (is_same_or_under(*canonical, *root)) return canonical;
  if (second_root) {
    // A second root that does not resolve is no answer of its own: the check falls through.
    auto second = resolve_project_path(second_root->string());
    if (second && is_same_or_under(*canonical, *second)) return canonical;
  }
  return std::unexpected(std::string(kEscapes));
}

std::expected<std::filesystem::path, std::string> confine_new_path(const std::filesystem::path& vault,
                                                                   const std::filesystem::path& target) {
  auto root = resolve_project_path(vault.string());
  if (!root) return root;
  auto resolved = resolve_new_path(target);
  if (!resolved) return resolved;
  // resolve_new_path followed every link of the existing part (a dangling one is "invalid
  // path"), so a folder link to elsewhere shows here as a path outside.
  if (!is_same_or_under(*resolved, *root)) return std::unexpected(std::string(kEscapes));
  return resolved;
}

}  // namespace wexa
