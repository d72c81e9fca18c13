/*
 * Finds pinned npm tarballs in a local cache and unpacks them with the system's tar. The manifest
 * supplies name and version, from which the tarball's file name is built; unpacking starts with
 * that lookup and hands its error on unchanged. Expected failures come back as text a test can
 * print.
 */
#include "tests/support/npm_fixtures.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/process.h"

namespace wexa::testing {
namespace {

std::filesystem::path manifest_path() {
  return std::filesystem::path(WEXA_SOURCE_DIR) / "tests/fixtures/npm-packs.json";
}

const char* kRunSetUp = "run `make setup` (or scripts/fetch-fixtures.sh) to fetch the pinned npm fixtures";

}  // namespace

std::filesystem::path npm_fixture_cache() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "wexa-fixtures";
  const char* home = std::getenv("HOME");
  // Without HOME the path leads nowhere, so the lookup reports a missing file instead of building
  // a path from null.
  return std::filesystem::path(home ? home : "/nonexistent") / ".cache" / "wexa-fixtures";
}

std::expected<std::filesystem::path, std::string> npm_pack_path(std::string_view name) {
  std::ifstream in(manifest_path());
  // With exceptions turned off, a missing or malformed manifest yields a discarded value, which
  // the next line turns into an error.
  auto manifest = nlohmann::json::parse(in, nullptr, false);
  if (manifest.is_discarded()) return std::unexpected("cannot read " + manifest_path().string());
  for (const auto& pack : manifest.value("packs", nlohmann::json::array())) {
    if (pack.value("name", "") != name) continue;
    // npm pack names the file after the package without its scope's '@', '/' becoming '-'.
    std::string file = pack.value("name", "");
    // For example, "@scope/tool" at version 1.2.3 becomes "scope-tool-1.2.3.tgz".
    if (file.starts_with('@')) file.erase(0, 1);
    for (char& c : file)
      if (c == '/') c = '-';
    file += "-" + pack.value("version", "") + ".tgz";
    auto path = npm_fixture_cache() / file;
    if (!std::filesystem::is_regular_file(path))
      return std::unexpected(path.string() + " is missing: " + kRunSetUp + ".");
    return path;
  }
  return std::unexpected(std::string(name) + " is not pinned in " + manifest_path().string());
}

std::expected<std::filesystem::path, std::string> unpack_npm_pack(std::string_view name,
                                                                  const std::filesystem::path& into) {
  auto tarball = npm_pack_path(name);
  if (!tarball) return std::unexpected(tarball.error());
  auto tar = find_program("tar");
  if (!tar) return std::unexpected(std::string("the tar program is not on PATH"));
  // tar's -C needs a folder that already exists.
  std::filesystem::create_directories(into);
  // As root tar would give the files the archive's owners; the tests want them as their own.
  auto run = run_process(
      {.program = *tar, .args = {"--no-same-owner", "-xzf", tarball->string(), "-C", into.string()}});
  if (!run) return std::unexpected("tar did not start: " + run.error().text);
  if (run->exit_code != 0) return std::unexpected("tar failed on " + tarball->string() + ": " + run->err);
  // npm tarballs keep their contents below a top folder named "package".
  return into / "package";
}

}  // namespace wexa::testing
