// Runs the stdio transcripts of tests/cases/ against wexa-headless.
//
// A case file holds, one per line:
//   # comment
//   args: --vault $VAULT            extra host arguments (the driver adds --stdio --config-dir $CONFIG)
//   file: rel/path = text           a file made in $VAULT before the host starts (\n for line breaks)
//   dir: rel/path                   a folder made in $VAULT
//   link: rel/path = target         a symbolic link made in $VAULT, pointing at target as written
//   mode: rel/path = 0444           the permission bits (octal) of an entry made above
//   env: NAME=value                 set for the host (env: NAME unsets it; WEXA_OPEN_VAULT starts unset)
//   > {json request}                sent in order
//   sync                            wait until every request so far has answered before sending more
//   < {json answer}                 expected, matched to the answer with the same id (events by order)
//   expect-file: path = text        the file holds exactly text once the host has ended
// $VAULT, $CONFIG and $TMP stand for the case's temporary folders (real paths). Relative paths
// of file:, dir: and link: are under $VAULT; those of expect-file: under $TMP.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

std::string unescape_newlines(const std::string& s) { return replace_all(s, "\\n", "\n"); }

struct Case {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> dirs;
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::pair<std::string, std::string>> modes;
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::vector<std::vector<std::string>> batches = {{}};
  std::vector<std::string> expected;
  std::vector<std::pair<std::string, std::string>> expect_files;
};

// Answers (lines that are not events) in the output so far.
std::size_t count_answers(const std::string& output) {
  std::size_t n = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line, nullptr, false);
    if (!j.is_discarded() && !j.contains("event")) ++n;
  }
  return n;
}

std::string run_host(const std::string& host, const std::vector<std::string>& args, const Case& c) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    unsetenv("WEXA_OPEN_VAULT");
    for (const auto& [name, value] : c.env) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(host.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(host.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string output;
  char buf[65536];
  auto read_more = [&] {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  std::size_t sent = 0;
  for (std::size_t b = 0; b < c.batches.size(); ++b) {
    std::string input;
    for (const auto& r : c.batches[b]) input += r + "\n";
    if (write(in[1], input.data(), input.size()) < 0) {}
    sent += c.batches[b].size();
    if (b + 1 < c.batches.size())
      while (count_answers(output) < sent && read_more()) {}
  }
  close(in[1]);
  while (read_more()) {}
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return output;
}

bool run_case(const std::string& host, const fs::path& file) {
  fs::path tmp = fs::temp_directory_path() / ("wexa-case-" + std::to_string(getpid()) + "-" + file.stem().string());
  fs::remove_all(tmp);
  fs::create_directories(tmp / "vault");
  fs::create_directories(tmp / "config");
  tmp = fs::canonical(tmp);
  auto subst = [&](std::string s) {
    s = replace_all(s, "$VAULT", (tmp / "vault").string());
    s = replace_all(s, "$CONFIG", (tmp / "config").string());
    return replace_all(s, "$TMP", tmp.string());
  };
  Case c;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    line = subst(line);
    if (line.starts_with("args:")) {
      std::istringstream words(line.substr(5));
      for (std::string w; words >> w;) c.args.push_back(w);
    } else if (line.starts_with("file:")) {
      auto eq = line.find(" = ");
      std::string rel = line.substr(5, eq - 5);
      rel.erase(0, rel.find_first_not_of(' '));
      c.files.emplace_back(rel, eq == std::string::npos ? "" : unescape_newlines(line.substr(eq + 3)));
    } else if (line.starts_with("dir:")) {
      std::string rel = line.substr(4);
      rel.erase(0, rel.find_first_not_of(' '));
      c.dirs.push_back(rel);
    } else if (line.starts_with("link:")) {
      auto eq = line.find(" = ");
      std::string rel = line.substr(5, eq - 5);
      rel.erase(0, rel.find_first_not_of(' '));
      c.links.emplace_back(rel, eq == std::string::npos ? "" : line.substr(eq + 3));
    } else if (line.starts_with("mode:")) {
      auto eq = line.find(" = ");
      std::string rel = line.substr(5, eq - 5);
      rel.erase(0, rel.find_first_not_of(' '));
      c.modes.emplace_back(rel, eq == std::string::npos ? "" : line.substr(eq + 3));
    } else if (line.starts_with("env:")) {
      std::string spec = line.substr(4);
      spec.erase(0, spec.find_first_not_of(' '));
      auto eq = spec.find('=');
      if (eq == std::string::npos) c.env.emplace_back(spec, std::nullopt);
      else c.env.emplace_back(spec.substr(0, eq), spec.substr(eq + 1));
    } else if (line == "sync") {
      c.batches.emplace_back();
    } else if (line.starts_with("expect-file:")) {
      auto eq = line.find(" = ");
      std::string rel = line.substr(12, eq - 12);
      rel.erase(0, rel.find_first_not_of(' '));
      c.expect_files.emplace_back(rel, eq == std::string::npos ? "" : unescape_newlines(line.substr(eq + 3)));
    } else if (line.starts_with("> ")) {
      c.batches.back().push_back(line.substr(2));
    } else if (line.starts_with("< ")) {
      c.expected.push_back(line.substr(2));
    }
  }
  for (const auto& d : c.dirs) fs::create_directories(tmp / "vault" / d);
  for (const auto& [rel, text] : c.files) {
    fs::create_directories((tmp / "vault" / rel).parent_path());
    std::ofstream(tmp / "vault" / rel, std::ios::binary) << text;
  }
  for (const auto& [rel, target] : c.links) {
    fs::create_directories((tmp / "vault" / rel).parent_path());
    fs::create_symlink(target, tmp / "vault" / rel);
  }
  for (const auto& [rel, mode] : c.modes)
    fs::permissions(tmp / "vault" / rel, static_cast<fs::perms>(std::stoul(mode, nullptr, 8)));
  std::vector<std::string> args = {"--stdio", "--config-dir", (tmp / "config").string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::string output = run_host(host, args, c);

  std::map<std::string, json> answers;
  std::vector<json> events;
  std::istringstream lines(output);
  while (std::getline(lines, line)) {
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (j.contains("event")) events.push_back(j);
    else answers[j.value("id", json()).dump()] = j;
  }
  bool ok = true;
  std::size_t next_event = 0;
  for (const auto& e : c.expected) {
    json want = json::parse(e, nullptr, false);
    if (want.is_discarded()) {
      std::cerr << file.filename().string() << ": bad expected line: " << e << "\n";
      ok = false;
      continue;
    }
    json got;
    if (want.contains("event")) got = next_event < events.size() ? events[next_event++] : json();
    else got = answers.count(want.value("id", json()).dump()) ? answers[want.value("id", json()).dump()] : json();
    if (got != want) {
      std::cerr << file.filename().string() << ":\n  want " << want.dump() << "\n  got  " << got.dump() << "\n";
      ok = false;
    }
  }
  for (const auto& [rel, want] : c.expect_files) {
    std::ifstream f(tmp / rel, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!f || got != want) {
      std::cerr << file.filename().string() << ": " << rel << "\n  want " << json(want).dump() << "\n  got  "
                << (f ? json(got).dump() : "(no file)") << "\n";
      ok = false;
    }
  }
  fs::remove_all(tmp);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wexa_cases HOST CASES_DIR\n";
    return 2;
  }
  int passed = 0, failed = 0;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(argv[2]))
    if (e.path().extension() == ".case") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    if (run_case(argv[1], f)) ++passed;
    else ++failed;
  }
  std::cout << "transcripts: " << passed << " passed, " << failed << " failed\n";
  return failed == 0 && passed > 0 ? 0 : 1;
}
