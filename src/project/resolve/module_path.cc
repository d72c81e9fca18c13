/*
 * Turns an import specifier into an existing file inside the site. A specifier is first mapped to
 * one raw path (relative, alias or root-based), which is then normalized and checked against the
 * root before any file is looked up. Only after that are the possible spellings tried in order,
 * and the first that is a file wins.
 */
#include "project/resolve/module_path.h"

#include <array>
#include <string>

#include "project/source/config_files.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;

// Compares whole components, so "/site-old/a" is not taken to lie under "/site" as a plain text
// prefix would have it.
bool begins_with_components(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (r->empty()) continue;  // a trailing separator
    while (p != path.end() && p->empty()) ++p;
    if (p == path.end() || *p != *r) return false;
    ++p;
  }
  return true;
}

std::optional<fs::path> candidate_of(std::string_view spec, const fs::path& from_folder,
                                     const ResolutionContext& ctx) {
  if (spec.starts_with("./") || (spec.size() > 2 && spec.starts_with("../"))) return from_folder / spec;
  // The leading slash is removed because appending an absolute path would replace the root.
  auto from_root = [&] { return ctx.root / spec.substr(1); };
  if (ctx.aliases.empty()) {
    if (spec.starts_with('/')) return from_root();
    return std::nullopt;
  }
  const PathAlias* best = nullptr;
  for (const auto& entry : ctx.aliases) {
    // An alias ending in a slash covers everything below it; any other must equal the specifier.
    bool matches = entry.alias.ends_with('/') ? spec.starts_with(entry.alias) : spec == entry.alias;
    // The longest alias wins, and between equal lengths the later entry.
    if (matches && (!best || entry.alias.size() >= best->alias.size())) best = &entry;
  }
  if (best) {
    auto out = join_relative(ctx.root, best->target);
    auto rest = spec.substr(best->alias.size());
    if (!rest.empty()) out /= rest;
    return out;
  }
  if (spec.starts_with('/')) return from_root();
  for (const auto& entry : ctx.aliases) {
    // The "*" entry is a last resort for specifiers that nothing else matched.
    if (entry.alias != "*") continue;
    // A colon marks a scheme such as `node:fs`, not a path.
    if (spec.find(':') != std::string_view::npos) return std::nullopt;
    return join_relative(ctx.root, entry.target) / spec;
  }
  return std::nullopt;
}

}  // namespace

// Works on the text alone, without touching the disk or following links. A ".." with nothing left
// to remove is dropped.
fs::path normalize_path_lexically(const fs::path& path) {
  std::vector<fs::path> kept;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  fs::path out;
  for (const auto& part : kept) out /= part;
  return out;
}

std::optional<fs::path> resolve_module_path(std::string_view specifier, const fs::path& from_folder,
                                            const ResolutionContext& context) {
  auto raw = candidate_of(specifier, from_folder, context);
  if (!raw) return std::nullopt;
  auto candidate = normalize_path_lexically(*raw);
  // Both sides are normalized, so a "../" chain leading out of the root is seen for what it is and
  // refused.
  if (!begins_with_components(candidate, normalize_path_lexically(context.root))) return std::nullopt;

  const std::string text = candidate.string();
  std::vector<fs::path> tries{candidate};
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kSwaps = {
      {{".js", ".ts"}, {".mjs", ".mts"}, {".jsx", ".tsx"}}};
  // TypeScript sources may import "./a.js" while the file is a.ts, so the swapped name comes right
  // after the exact one.
  for (auto [from, to] : kSwaps) {
    if (text.ends_with(from)) {
      tries.emplace_back(text.substr(0, text.size() - from.size()) + std::string(to));
      break;
    }
  }
  // Extensions are appended, not replaced: "site.config" leads to "site.config.ts". The order
  // decides ties, so base.ts is preferred to base.js, and both to an index file in a folder named
  // base.
  for (std::string_view ext : {"ts", "mts", "js", "mjs", "tsx", "jsx", "astro", "cts", "cjs"})
    tries.emplace_back(text + "." + std::string(ext));
  for (std::string_view ext : {"ts", "js", "mjs", "astro"}) tries.push_back(candidate / ("index." + std::string(ext)));

  for (const auto& path : tries)
    if (context.files.is_file(path)) return path;
  return std::nullopt;
}

}  // namespace wexa
