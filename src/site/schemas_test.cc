/*
 * Runs the schema reader against a temporary project whose file times are set by hand, so
 * staleness does not depend on how fast the test runs. The fixture opens the project, writes
 * schemas with one fixed time, and folds each answer into a single string that shows order and
 * staleness together. The tests cover which files count, the time comparison down to a nanosecond,
 * and links that lead out of the project.
 */
#include "site/schemas.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace wexa {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Sets access and modification time alike. A failed ASSERT_EQ leaves only this helper, not the
// test that called it.
void set_mtime(const fs::path& p, std::int64_t sec, long nsec = 0) {
  timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

class AstroSchemas : public ::testing::Test {
 protected:
  void SetUp() override { set_open_project(site_.path(), std::nullopt); }

  fs::path schema(const std::string& name, const std::string& text = "{}") {
    auto p = site_.write(".astro/collections/" + name, text);
    set_mtime(p, 2'000'000);
    return p;
  }

  // name:stale pairs, in answer order.
  std::string read() {
    auto got = read_astro_schemas(site_.path().string());
    if (!got) return "error: " + got.error();
    std::string out;
    for (const auto& s : *got) out += s.name + (s.stale ? ":stale " : ":fresh ");
    return out;
  }

  TempDir site_;
};

TEST_F(AstroSchemas, ListsSchemaFilesByLowerCasedName) {
  EXPECT_EQ(read(), "");  // never synced: no folder
  schema("blog.schema.json", R"({"type":"object"})");
  schema("Docs.schema.json");
  schema("authors.schema.json");
  schema(".schema.json");
  schema(".hidden.schema.json");
  schema("blog.SCHEMA.JSON");
  schema("notes.json");
  // One byte over the cap is left out, while the next file, exactly at the cap, is listed.
  schema("big.schema.json", std::string(2097153, ' '));
  schema("max.schema.json", std::string(2097152, ' '));
  schema("latin.schema.json", "\xFF");
  site_.mkdir(".astro/collections/dir.schema.json");
  // Plain byte order would put "Docs" first, as upper case sorts before lower case; the
  // lower-cased key puts it after "blog".
  EXPECT_EQ(read(), "authors:fresh blog:fresh Docs:fresh max:fresh ");

  auto got = read_astro_schemas(site_.path().string());
  EXPECT_EQ(collection_schemas_json(*got)[1].dump(), R"({"name":"blog","json":"{\"type\":\"object\"}","stale":false})");
}

TEST_F(AstroSchemas, StaleOnlyWhenTheContentConfigIsStrictlyNewer) {
  auto blog = schema("blog.schema.json");
  EXPECT_EQ(read(), "blog:fresh ");
  auto config = site_.write("src/content.config.ts", "export const collections = {};\n");
  // The schema's time is 2000000 s, so an equal time is still fresh and one nanosecond more is
  // stale.
  const struct { std::int64_t sec; long nsec; const char* want; } cases[] = {
      {2'000'000, 0, "blog:fresh "},
      {2'000'000, 1, "blog:stale "},
      {1'999'999, 999'999'999, "blog:fresh "},
      {3'000'000, 0, "blog:stale "},
  };
  for (const auto& c : cases) {
    set_mtime(config, c.sec, c.nsec);
    EXPECT_EQ(read(), c.want) << c.sec << "." << c.nsec;
  }
  // Writing the schema again after the configuration makes it fresh: it is now one nanosecond
  // newer than the last case's 3000000 s.
  set_mtime(blog, 3'000'000, 1);
  EXPECT_EQ(read(), "blog:fresh ");
}

TEST_F(AstroSchemas, NothingIsReadFromOutsideTheProject) {
  TempDir outside;
  auto far = outside.write("secret.schema.json", "{\"secret\":1}");
  schema("blog.schema.json");
  fs::create_symlink(far, site_ / ".astro/collections/secret.schema.json");
  // A link that stays inside the project is listed under its own name, not its target's.
  fs::create_symlink(site_ / ".astro/collections/blog.schema.json", site_ / ".astro/collections/alias.schema.json");
  EXPECT_EQ(read(), "alias:fresh blog:fresh ");

  fs::remove_all(site_ / ".astro");
  outside.write("collections/blog.schema.json", "{}");
  site_.mkdir(".astro");
  // Here the folder itself is the link, so the whole listing is empty, without an error.
  fs::create_symlink(outside / "collections", site_ / ".astro/collections");
  EXPECT_EQ(read(), "");

  EXPECT_EQ(read_astro_schemas(outside.path().string()).error(), "That location is outside the open project.");
}

}  // namespace
}  // namespace wexa
