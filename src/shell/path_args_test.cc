// Every command of the table refuses a NUL inside any argument that names a file or folder,
// before its handler runs: below this layer a path is a C string, cut short at the NUL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "tests/support/temp_dir.h"

namespace wexa {
namespace {

namespace fs = std::filesystem;
using wexa::testing::TempDir;

// Text arguments that are not paths; every other text key of the table must be a path key.
const std::set<std::string> kNotPaths = {"addresses", "addressNotes", "expected", "newAddresses", "oldAddresses", "apiKey",   "app",     "base",        "before",         "choice",
                                         "content",  "fileOrganization", "key",  "message",        "orientation",
                                         "packageManager", "provider", "proxy", "query",      "routes",
                                         "step",     "url",     "urls",        "value",          "valueKind",
                                         "word",     "words"};

// The kinds whose value is a string or a list of strings; the sweep over the table looks for paths
// only among these.
bool is_text(ArgKind k) {
  return k == ArgKind::Text || k == ArgKind::OptText || k == ArgKind::TextList || k == ArgKind::OptTextList;
}

// Names, sizes and bytes of everything below `root`, in a stable order.
std::string tree_digest(const fs::path& root) {
  std::ostringstream out;
  // Directory iteration has no specified order, so the set sorts the paths before anything is
  // written.
  std::set<fs::path> all;
  for (auto& e : fs::recursive_directory_iterator(root)) all.insert(e.path());
  for (const auto& p : all) {
    out << p.lexically_relative(root).string() << '\n';
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise count by its target's bytes as well as lose where it points.
    if (fs::is_symlink(p)) out << "-> " << fs::read_symlink(p).string() << '\n';
    else if (fs::is_regular_file(p)) out << std::ifstream(p, std::ios::binary).rdbuf() << '\n';
  }
  return out.str();
}

// Gives each argument a value of the JSON shape its kind calls for, so that the NUL added later is
// what the answer turns on. Folder keys get the vault itself, some file keys the absolute path of
// victim.md, and other path keys its bare name.
json plain_value(ArgKind kind, const std::string& key, const fs::path& vault) {
  const std::string note = (vault / "victim.md").string();
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::OptText:
      if (key == "vault" || key == "root" || key == "projectRoot" || key == "dir" || key == "folder" ||
          key == "destDir")
        return vault.string();
      if (key == "path" || key == "from" || key == "sourceAbs" || key == "originalPath") return note;
      return is_path_key(key) ? "victim.md" : "x";
    case ArgKind::TextList:
    case ArgKind::OptTextList: return json::array({is_path_key(key) ? "victim.md" : "x"});
    case ArgKind::Bool:
    case ArgKind::OptBool: return false;
    case ArgKind::Count:
    case ArgKind::Page: return 1;
    case ArgKind::Bytes: return json::array({1});
    case ArgKind::Json:
    case ArgKind::BoolMap: return json::object();
    case ArgKind::Resolutions: return json::array();
  }
  return nullptr;
}

// Puts the NUL into one path argument at a time while the others stay plain, so a failure points
// at a single command and key. Comparing the tree before and after the sweep shows whether a
// handler changed a file.
TEST(PathArguments, EveryCommandRefusesANulInEachPathBeforeTouchingAnything) {
  TempDir vault;
  vault.write("victim.md", "keep me\n");
  vault.write("keep.md", "keep me too\n");
  vault.write("folder/inner.md", "inner\n");
  const std::string before = tree_digest(vault.path());
  App app;
  Dispatcher dispatcher(all_commands(), app);
  int checked = 0;
  for (const Command& row : all_commands()) {
    for (const ArgSpec& nul_spec : row.args) {
      if (!is_text(nul_spec.kind)) continue;
      // A text key that is in neither group stops the test, so a new argument has to be sorted as
      // path or plain text before it can pass.
      ASSERT_TRUE(is_path_key(nul_spec.key) || kNotPaths.contains(nul_spec.key))
          << row.name << " has a text argument `" << nul_spec.key << "` that is neither a path nor listed as text";
      if (!is_path_key(nul_spec.key)) continue;
      json body = json::object();
      // The body is built afresh for each argument; otherwise the NUL from the previous round
      // would still be in it.
      for (const ArgSpec& spec : row.args) body[spec.key] = plain_value(spec.kind, spec.key, vault.path());
      json& target = body[nul_spec.key];
      // The explicit length of 12 keeps the bytes after the NUL, where a plain literal would end.
      // Cut short there, the list entry would name victim.md, which exists.
      if (target.is_array()) target = json::array({"victim.md", std::string("victim.md\0.x", 12)});
      else target = target.get<std::string>() + std::string("\0/../keep.md", 12);
      // The callback holds its own share of the promise, which therefore lives as long as the
      // callback does. Waiting on the future below makes the commands go one after another.
      auto answer = std::make_shared<std::promise<Result>>();
      auto got = answer->get_future();
      ASSERT_TRUE(dispatcher.dispatch(row.name, body, [answer](Result r) { answer->set_value(std::move(r)); }));
      Result r = got.get();
      EXPECT_EQ(r ? std::string("(ran)") : r.error(), "A path holds a NUL character. Nothing changed.")
          << row.name << " " << nul_spec.key;
      ++checked;
    }
  }
  dispatcher.drain();
  // An empty table would pass the loops without testing anything; this floor makes that fail.
  EXPECT_GT(checked, 60);
  EXPECT_EQ(tree_digest(vault.path()), before);
}

// The sweep skips this kind, as is_text is false for it, so decode_args is called directly here.
// The NUL is refused in `path` but accepted in `content`, which is file text.
TEST(PathArguments, AResolutionPathHoldingANulIsRefused) {
  auto specs = std::vector<ArgSpec>{{"resolutions", ArgKind::Resolutions}};
  json body = {{"resolutions", json::array({{{"path", std::string("a.md\0b", 6)}, {"content", "x"}}})}};
  EXPECT_EQ(decode_args("git_conflicts_finish", body, specs).error(), "A path holds a NUL character. Nothing changed.");
  body["resolutions"][0]["path"] = "a.md";
  body["resolutions"][0]["content"] = std::string("text\0with nul", 13);
  EXPECT_TRUE(decode_args("git_conflicts_finish", body, specs));
}

}  // namespace
}  // namespace wexa
