// Runs the stdio transcripts of tests/cases/ against wexa-headless.
//
// A case file holds, one per line:
//   # comment
//   args: --vault $VAULT            extra host arguments (the driver adds --stdio --config-dir $CONFIG)
//   file: rel/path = text           a file made in $VAULT before the host starts (\n for line breaks)
//   dir: rel/path                   a folder made in $VAULT
//   > {json request}                sent in order
//   < {json answer}                 expected, matched to the answer with the same id (events by order)
// $VAULT, $CONFIG and $TMP stand for the case's temporary folders (real paths).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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
  std::vector<std::string> requests;
  std::vector<std::string> expected;
};

std::string run_host(const std::string& host, const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(host.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(host.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (write(in[1], input.data(), input.size()) < 0) {}
  close(in[1]);
  std::string output;
  char buf[65536];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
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
    } else if (line.starts_with("> ")) {
      c.requests.push_back(line.substr(2));
    } else if (line.starts_with("< ")) {
      c.expected.push_back(line.substr(2));
    }
  }
  for (const auto& d : c.dirs) fs::create_directories(tmp / "vault" / d);
  for (const auto& [rel, text] : c.files) {
    fs::create_directories((tmp / "vault" / rel).parent_path());
    std::ofstream(tmp / "vault" / rel, std::ios::binary) << text;
  }
  std::vector<std::string> args = {"--stdio", "--config-dir", (tmp / "config").string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::string input;
  for (const auto& r : c.requests) input += r + "\n";
  std::string output = run_host(host, args, input);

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
