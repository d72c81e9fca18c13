#include "tests/support/git_repos.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "vault/gate.h"

namespace wexa::testing {
namespace {

constexpr std::string_view kBasePath = "/usr/local/bin:/usr/bin:/bin";

std::string quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Cheap settings for throw-away repositories, none of which changes what git answers: no fsync,
// no automatic gc or maintenance after commits and pushes, and no sample hooks copied into each
// new repository (the template holds only an empty hooks folder, where tests write their own).
std::string gitconfig(const std::filesystem::path& empty_template) {
  return "[user]\n\tname = Test\n\temail = test@example.invalid\n"
         "[init]\n\tdefaultBranch = main\n\ttemplateDir = " + empty_template.string() + "\n"
         "[commit]\n\tgpgsign = false\n"
         "[core]\n\tfsync = none\n"
         "[gc]\n\tauto = 0\n[maintenance]\n\tauto = false\n[receive]\n\tautogc = false\n";
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The remote and its clones are the same for every test of a suite's process: they are built
// once and copied, which saves each test the dozen git runs that make them.
const TempDir& GitRepos::starting_repos() const {
  static const TempDir repos;
  static const bool built = [&] {
    sh(repos.path(),
       "git init -q --bare remote.git && git clone -q \"file://$PWD/remote.git\" A 2>/dev/null && cd A && "
       "printf 'one\\n' > a.md && git add a.md && git commit -qm first && git push -q origin main 2>/dev/null && "
       "cd .. && git clone -q \"file://$PWD/remote.git\" B 2>/dev/null");
    return true;
  }();
  (void)built;
  return repos;
}

GitRepos::GitRepos() { open_copy_of(nullptr); }

GitRepos::GitRepos(const GitRepos& pattern) { open_copy_of(&pattern); }

void GitRepos::open_copy_of(const GitRepos* pattern) {
  if (const char* home = std::getenv("HOME")) {
    had_home_ = true;
    saved_home_ = home;
  }
  // A copy made while its pattern lives leaves the pattern's environment as it found it.
  had_no_system_config_ = std::getenv("GIT_CONFIG_NOSYSTEM") != nullptr;
  set_program_search_path(kBasePath);
  auto git = find_program("git");
  if (!git) throw std::runtime_error("git is not installed");
  real_git_ = *git;
  tmp_.mkdir("home/git-template/hooks");
  tmp_.write("home/.gitconfig", gitconfig(tmp_ / "home/git-template"));
  ::setenv("HOME", (tmp_ / "home").c_str(), 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  for (const char* v : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_GLOBAL"}) ::unsetenv(v);
  // A copy has new inodes and change times, so the clones' indexes are refreshed once here:
  // plumbing that trusts the index without refreshing it then sees clean trees, as after a clone.
  const auto& from = pattern ? pattern->tmp_.path() : starting_repos().path();
  sh(tmp_.path(), "cp -a " + quote((from / "remote.git").string()) + " " + quote((from / "A").string()) + " " +
                      quote((from / "B").string()) + " . && git -C A update-index -q --refresh && "
                      "git -C B update-index -q --refresh");
  for (auto clone : {a(), b()}) {
    auto config = read_file(clone / ".git/config");
    replace_all(config, "file://" + (from / "remote.git").string(), remote_url());
    tmp_.write((clone / ".git/config").lexically_relative(tmp_.path()).string(), config);
  }
  set_open_project(tmp_.path(), std::nullopt);
}

GitRepos::~GitRepos() {
  restore_path();
  if (had_home_) ::setenv("HOME", saved_home_.c_str(), 1);
  else ::unsetenv("HOME");
  if (!had_no_system_config_) ::unsetenv("GIT_CONFIG_NOSYSTEM");
}

std::string GitRepos::sh_any(const std::filesystem::path& cwd, std::string_view script) const {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::string(script)};
  spec.cwd = cwd;
  spec.set_env = {{"PATH", std::string(kBasePath)}};
  auto done = run_process(spec);
  if (!done) {
    ADD_FAILURE() << "could not start sh: " << done.error().text;
    return {};
  }
  last_code_ = done->exit_code;
  last_err_ = done->err;
  return done->out;
}

std::string GitRepos::sh(const std::filesystem::path& cwd, std::string_view script) const {
  auto out = sh_any(cwd, script);
  if (last_code_ != 0) ADD_FAILURE() << "script failed (" << last_code_ << "): " << script << "\n" << last_err_;
  return out;
}

void GitRepos::install_shim(std::string_view fail_when, std::string_view echo_when, std::string_view echo_text) {
  auto shim = tmp_.write("shim/git",
                         "#!/bin/sh\n"
                         "args=\" $* \"\n"
                         "fail=" + quote(fail_when) + "\n"
                         "echo_when=" + quote(echo_when) + "\n"
                         "if [ -n \"$fail\" ]; then case \"$args\" in *\" $fail \"*) echo 'shim: refused' >&2; exit 1;; esac; fi\n"
                         "if [ -n \"$echo_when\" ]; then case \"$args\" in *\" $echo_when \"*)\n"
                         "  " + quote(real_git_.string()) + " \"$@\"; rc=$?; echo " + quote(echo_text) + " >&2; exit $rc;; esac; fi\n"
                         "exec " + quote(real_git_.string()) + " \"$@\"\n");
  ::chmod(shim.c_str(), 0755);
  set_program_search_path((tmp_ / "shim").string() + ":" + std::string(kBasePath));
}

void GitRepos::install_shim_then(std::string_view when, std::string_view script) {
  auto shim = tmp_.write("shim/git",
                         "#!/bin/sh\n"
                         "args=\" $* \"\n"
                         "when=" + quote(when) + "\n" +
                         quote(real_git_.string()) + " \"$@\"; rc=$?\n"
                         "case \"$args\" in *\" $when \"*) /bin/sh -c " + quote(script) + ";; esac\n"
                         "exit $rc\n");
  ::chmod(shim.c_str(), 0755);
  set_program_search_path((tmp_ / "shim").string() + ":" + std::string(kBasePath));
}

void GitRepos::hide_git() { set_program_search_path((tmp_ / "empty").string()); }

void GitRepos::restore_path() { set_program_search_path(kBasePath); }

}  // namespace wexa::testing
