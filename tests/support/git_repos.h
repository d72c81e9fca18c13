#pragma once
// Real repositories for git tests: a private HOME and gitconfig, a bare remote.git reached by
// file:// URL, two clones A and B of it, and an optional `git` shim first on the search path.
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace wexa::testing {

class GitRepos {
 public:
  /// Makes remote.git with one commit (a.md holding "one\n") and the clones A and B, and opens
  /// the temporary folder as the project.
  GitRepos();
  /// A copy of `pattern`'s remote and clones as they stand, in a folder of its own: cases that
  /// start from one prepared state copy it instead of repeating the git runs that made it.
  explicit GitRepos(const GitRepos& pattern);
  ~GitRepos();
  GitRepos& operator=(const GitRepos&) = delete;

  const TempDir& tmp() const { return tmp_; }
  std::filesystem::path a() const { return tmp_ / "A"; }
  std::filesystem::path b() const { return tmp_ / "B"; }
  std::filesystem::path remote() const { return tmp_ / "remote.git"; }
  std::string remote_url() const { return "file://" + remote().string(); }

  /// Runs `script` with /bin/sh in `cwd`; a non-zero exit fails the test. Answers stdout.
  std::string sh(const std::filesystem::path& cwd, std::string_view script) const;
  /// Like sh, but answers stdout even when the script fails.
  std::string sh_any(const std::filesystem::path& cwd, std::string_view script) const;

  /// Puts a `git` shim first on the search path. When the arguments joined by blanks contain
  /// `fail_when`, it prints "shim: refused" to stderr and exits 1 without running git. When they
  /// contain `echo_when`, it runs git and then prints `echo_text` to stderr.
  void install_shim(std::string_view fail_when, std::string_view echo_when = "", std::string_view echo_text = "");
  /// Puts a `git` shim first on the search path that runs git and then, when the arguments
  /// joined by blanks contain `when`, runs `script` with /bin/sh in git's folder; git's exit
  /// code is kept. For a step that "succeeds" but leaves something else behind.
  void install_shim_then(std::string_view when, std::string_view script);
  /// Search path without git at all.
  void hide_git();
  /// The ordinary search path again.
  void restore_path();

  const std::filesystem::path& real_git() const { return real_git_; }

 private:
  const TempDir& starting_repos() const;
  /// Makes the private HOME and copies remote.git, A and B from `pattern` (none: the starting
  /// repositories), the clones following the copied remote.
  void open_copy_of(const GitRepos* pattern);

  TempDir tmp_;
  std::filesystem::path real_git_;
  std::string saved_home_;
  bool had_home_ = false;
  bool had_no_system_config_ = false;
  mutable int last_code_ = 0;
  mutable std::string last_err_;
};

}  // namespace wexa::testing
