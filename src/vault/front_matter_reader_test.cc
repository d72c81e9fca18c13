#include "vault/front_matter_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <thread>

#include <yaml-cpp/yaml.h>

#include "shell/json_limits.h"
#include "shell/text_helpers.h"
#include "shell/wire.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"
#include "vault/notes_scan.h"

namespace wexa {
namespace {

using wexa::testing::TempDir;

TEST(ScalarTyping, FollowsTheCoreSchemaNotYaml11) {
  const struct {
    const char* text;
    json want;
  } cases[] = {
      {"", nullptr},         {"~", nullptr},        {"null", nullptr},        {"Null", nullptr},
      {"NULL", nullptr},     {"nULL", "nULL"},      {"true", true},           {"True", true},
      {"TRUE", true},        {"false", false},      {"yes", "yes"},           {"on", "on"},
      {"012", 12},           {"+12", 12},           {"-0", 0},                {"0o17", 15},
      {"0x1F", 31},          {"0o8", "0o8"},        {"0x", "0x"},             {"-0x1F", "-0x1F"},
      {"1_000", "1_000"},    {"2024-01-02", "2024-01-02"},                    {"1.", 1.0},
      {".5", 0.5},           {"-1.5e-3", -0.0015},  {"1e-400", 0.0},          {"12:30", "12:30"},
      {"18446744073709551615", UINT64_MAX},         {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& c : cases) {
    auto got = type_plain_scalar(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
    // 12 and 12.0 compare equal as JSON; the kind of number is part of the answer.
    EXPECT_EQ(got->is_number_float(), c.want.is_number_float()) << c.text;
  }
  // Integers JSON cannot hold; floats it cannot hold keep their text.
  for (const char* text : {"18446744073709551616", "-9223372036854775809"}) EXPECT_FALSE(type_plain_scalar(text)) << text;
  for (const char* text : {".inf", "-.Inf", "+.INF", ".nan", ".NaN", "1e400", "-1e400"})
    EXPECT_EQ(type_plain_scalar(text), json(text)) << text;
}

TEST(YamlReader, TypesByStyleAndTagAndRefusesWhatJsonCannotHold) {
  EXPECT_EQ(parse_yaml("a: \"2024\"\nb: '1e3'\nc: !!str 5\nd: |\n  x\ne: !!int 7\nf: [1, \"b\", ~]\n"),
            json::parse(R"({"a":"2024","b":"1e3","c":"5","d":"x\n","e":7,"f":[1,"b",null]})"));
  EXPECT_EQ(parse_yaml("1: a\n~: b\n"), json({{"1", "a"}, {"null", "b"}}));
  EXPECT_EQ(parse_yaml(""), json(nullptr));
  EXPECT_FALSE(parse_yaml("a: !!int x\n"));
  EXPECT_FALSE(parse_yaml("[a: 1]: b\n? [x]\n: y\n"));
  EXPECT_FALSE(parse_yaml("a: [1\n"));
  // Nine levels of nine aliases would be 387 million values.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    laughs += std::string(1, c) + ": &" + c + " [*" + prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" +
              prev + ", *" + prev + ", *" + prev + ", *" + prev + ", *" + prev + "]\n";
  }
  EXPECT_FALSE(parse_yaml(laughs));
  // Few values, but each alias of a long text copies it: 2,000 copies of 64 KiB would be 128 MiB.
  std::string copies = "a: &a " + std::string(65536, 'x') + "\nb: [*a";
  for (int i = 1; i < 2000; ++i) copies += ", *a";
  EXPECT_FALSE(parse_yaml(copies + "]\n"));
  std::string keys = "a: &a " + std::string(65536, 'x') + "\nb: [{*a : 1}";
  for (int i = 1; i < 2000; ++i) keys += ", {*a : 1}";
  EXPECT_FALSE(parse_yaml(keys + "]\n"));
  EXPECT_TRUE(parse_yaml("a: &a " + std::string(65536, 'x') + "\nb: [*a, *a]\n"));
}

bool reads_at(const std::filesystem::path& note) {
  const int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << note;
  const bool reads = front_matter_reads(fd);
  ::close(fd);
  return reads;
}

// A key written twice in one mapping, at any depth, fails the site's build: such front matter
// does not read, through every path the app reads it by. The same key in two mappings does.
TEST(FrontMatterRead, AKeyTwiceInOneMappingDoesNotRead) {
  const struct {
    const char* block;
    bool reads;
  } cases[] = {
      {"title: T\nauthor: A\ndate: 2024-01-02\nauthor: B\n", false},
      {"meta:\n  status: draft\n  owner: x\n  status: done\n", false},
      {"links:\n  - label: a\n    url: /a\n    label: b\n", false},
      {"a: {k: 1, k: 2}\n", false},
      {"\"author\": A\nauthor: B\n", false},
      {"1: a\n\"1\": b\n", false},
      {"~: a\nnull: b\n", false},
      {"x: &k key\n*k : 1\nkey: 2\n", false},
      {"meta:\n  status: draft\nother:\n  status: done\nstatus: top\n", true},
      {"list:\n  - k: 1\n  - k: 2\n", true},
      {"", true},
  };
  TempDir vault;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string block = cases[i].block;
    EXPECT_EQ(parse_yaml(block).has_value(), cases[i].reads) << block;
    EXPECT_EQ(parse_yaml_ordered(block).has_value(), cases[i].reads) << block;
    const auto note = vault.write("n" + std::to_string(i) + ".md", "---\n" + block + "---\nbody\n");
    EXPECT_EQ(reads_at(note), cases[i].reads) << block;
    if (!cases[i].reads) EXPECT_EQ(read_front_matter(note), json::object()) << block;
  }
  set_open_project(vault.path(), std::nullopt);
  auto scanned = scan_notes(vault.path().string());
  ASSERT_TRUE(scanned) << scanned.error();
  for (const auto& n : answer_value(*scanned)) {
    const auto at = std::stoul(n["relPath"].get<std::string>().substr(1));
    if (!cases[at].reads) EXPECT_EQ(n["frontmatter"].dump(), "{}") << cases[at].block;
    else if (cases[at].block[0] != '\0') EXPECT_NE(n["frontmatter"].dump(), "{}") << cases[at].block;
  }
  // No block, or one that never closes, is no front matter: nothing there fails to read.
  for (const char* text : {"just body\n", "---\nk: 1\nk: 2\n"}) EXPECT_TRUE(reads_at(vault.write("plain.md", text))) << text;
}

TEST(YamlReader, NestingDeeperThanTheLimitIsUnreadable) {
  auto nested = [](int levels) {  // a mapping holding levels - 1 nested sequences
    return "k: " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "\n";
  };
  auto at_limit = parse_yaml(nested(kMaxNesting));
  ASSERT_TRUE(at_limit);
  EXPECT_TRUE(at_limit->contains("k"));
  EXPECT_FALSE(parse_yaml(nested(kMaxNesting + 1)));
  EXPECT_FALSE(parse_yaml(nested(100000)));
  TempDir dir;
  EXPECT_EQ(read_front_matter(dir.write("deep.md", "---\n" + nested(kMaxNesting + 1) + "m: 1\n---\n")), json::object());
}

TEST(YamlReader, BytesThatAreNotUtf8AreReadAsReplacedAndNeverHangTheReader) {
  // A directive holding such a byte once sent the library's scanner round for ever.
  // Any answer will do: the reader has to come back.
  auto directive = parse_yaml("%a\xff\n---\nx: 1\n");
  EXPECT_TRUE(!directive || directive->is_object());
  auto scalar = parse_yaml("title: caf\xe9\n");
  ASSERT_TRUE(scalar);
  EXPECT_EQ((*scalar)["title"], "caf\xEF\xBF\xBD");
  TempDir dir;
  EXPECT_TRUE(read_front_matter(dir.write("odd.md", "---\n%a\xff\n---\nbody\n")).is_object());
}

TEST(FrontMatterBlock, OpensAndClosesOnlyOnItsOwnLines) {
  const struct {
    const char* text;
    const char* want;  // nullptr: no block
  } cases[] = {
      {"---\na: 1\n---\nbody", "a: 1\n"},
      {"\xEF\xBB\xBF---\na: 1\n---\n", "a: 1\n"},
      {"--- \t\na: 1\n---  \n", "a: 1\n"},
      {"---\r\na: 1\r\n---\r\n", "a: 1\r\n"},
      {"---\na: 1\n...\n", "a: 1\n"},
      {"---\n---", ""},
      {" ---\na: 1\n---\n", nullptr},
      {"----\na: 1\n---\n", nullptr},
      {"--- a\nb: 1\n---\n", nullptr},
      {"---\na: 1\n", nullptr},
      {"---", nullptr},
      {"", nullptr},
      {"---\na: 1\n ---\n...x\n", nullptr},
  };
  for (const auto& c : cases) {
    auto got = extract_front_matter_block(c.text);
    if (c.want == nullptr) {
      EXPECT_FALSE(got) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

TEST(FrontMatterRead, ReadsOnPastTheHeadOnlyForABlockCutOffThere) {
  TempDir dir;
  const std::string filler(9000, 'x');
  // The block closes after 8,192 bytes but within 1 MiB.
  auto long_block = dir.write("long.md", "\xEF\xBB\xBF---\nlong: " + filler + "\nk: v\n---\nbody\n");
  EXPECT_EQ(read_front_matter(long_block), json({{"long", filler}, {"k", "v"}}));

  // Still open at 1 MiB, closed only after it.
  std::string open = "---\nk: v\n";
  while (open.size() < 1048576) open += "# a comment line\n";
  EXPECT_EQ(read_front_matter(dir.write("open.md", open + "---\n")), json::object());

  // Exactly the head, never closed.
  std::string head = "---\nk: v\n";
  head += std::string(8192 - head.size(), '#');
  ASSERT_EQ(head.size(), 8192u);
  EXPECT_EQ(read_front_matter(dir.write("head.md", head)), json::object());

  // A block that is not cut off is never read on: the rest of a long note is body text.
  auto closed = dir.write("closed.md", "---\nk: v\n---\n" + std::string(20000, 'b'));
  EXPECT_EQ(read_front_matter(closed), json({{"k", "v"}}));

  // A character cut at the boundary is replaced, not a failure.
  std::string cut = "---\nk: v\n---\n" + std::string(8191 - 13, 'b') + "\xC3\xA9";
  EXPECT_EQ(read_front_matter(dir.write("cut.md", cut)), json({{"k", "v"}}));

  EXPECT_EQ(read_front_matter(dir / "missing.md"), json::object());
  EXPECT_EQ(read_front_matter(dir.mkdir("folder.md")), json::object());
}

TEST(FrontMatterRead, YamlThroughTheScanComesOutTypedOrEmpty) {
  TempDir vault;
  const struct {
    const char* name;
    const char* block;
    const char* want;
  } cases[] = {
      {"words.md", "a: yes\nb: on\nc: ~\nd: \"2024\"\ne: 2024-01-02\n",
       R"({"a":"yes","b":"on","c":null,"d":"2024","e":"2024-01-02"})"},
      {"numbers.md", "hex: 0x1F\noct: 0o17\ndec: 012\nexp: 1e3\n", R"({"dec":12,"exp":1000.0,"hex":31,"oct":15})"},
      {"order.md", "b: 1\na: 2\n", R"({"a":2,"b":1})"},
      {"huge.md", "n: 99999999999999999999\n", "{}"},
      {"nan.md", "title: .nan\ntags: [a]\n", R"({"tags":["a"],"title":".nan"})"},
      {"inf.md", "title: -.inf\ntags: [a]\n", R"({"tags":["a"],"title":"-.inf"})"},
      {"overflow.md", "title: 1e400\ntags: [a]\n", R"({"tags":["a"],"title":"1e400"})"},
      {"bracket.md", "tags: [a, b\n", "{}"},
      {"item.md", "- a\n", "{}"},
      {"empty.md", "", "{}"},
      {"scalar.md", "just text\n", "{}"},
  };
  for (const auto& c : cases) vault.write(c.name, std::string("---\n") + c.block + "---\nbody\n");
  set_open_project(vault.path(), std::nullopt);
  auto scanned = scan_notes(vault.path().string());
  ASSERT_TRUE(scanned) << scanned.error();
  const ordered_json notes = answer_value(*scanned);
  ASSERT_EQ(notes.size(), std::size(cases));
  for (const auto& c : cases) {
    const ordered_json* found = nullptr;
    for (const auto& n : notes)
      if (n["relPath"] == c.name) found = &n;
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ((*found)["frontmatter"].dump(), c.want) << c.name;
  }
}

// The reader as it was built on yaml-cpp, kept as the oracle the libfyaml reader must agree
// with byte for byte.
class YamlCppConverter {
 public:
  explicit YamlCppConverter(std::size_t budget) : budget_(budget) {}

  std::optional<json> convert(const YAML::Node& node, int depth = 1) {
    if (budget_ == 0) return std::nullopt;
    --budget_;
    if ((node.IsSequence() || node.IsMap()) && depth > kMaxNesting) return std::nullopt;
    switch (node.Type()) {
      case YAML::NodeType::Undefined:
      case YAML::NodeType::Null:
        return json(nullptr);
      case YAML::NodeType::Scalar:
        if (node.Scalar().size() > budget_) return std::nullopt;
        budget_ -= node.Scalar().size();
        return scalar(node);
      case YAML::NodeType::Sequence: {
        json out = json::array();
        for (const auto& item : node) {
          auto v = convert(item, depth + 1);
          if (!v) return std::nullopt;
          out.push_back(std::move(*v));
        }
        return out;
      }
      case YAML::NodeType::Map: {
        json out = json::object();
        for (const auto& pair : node) {
          std::string key;
          if (pair.first.IsNull()) key = "null";
          else if (pair.first.IsScalar()) key = utf8_lossy(pair.first.Scalar());
          else return std::nullopt;
          if (key.size() > budget_) return std::nullopt;
          budget_ -= key.size();
          auto v = convert(pair.second, depth + 1);
          // yaml-cpp kept the last of a key written twice; the site refuses such a mapping.
          if (!v || out.contains(key)) return std::nullopt;
          out[key] = std::move(*v);
        }
        return out;
      }
    }
    return std::nullopt;
  }

 private:
  static std::optional<json> scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    const std::string text = utf8_lossy(node.Scalar());
    constexpr std::string_view kCore = "tag:yaml.org,2002:";
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return json(text);
    if (tag.starts_with(kCore)) {
      std::string_view name = std::string_view(tag).substr(kCore.size());
      if (name == "null" || name == "bool" || name == "int" || name == "float") return type_tagged_scalar(name, text);
    }
    return type_plain_scalar(text);
  }

  std::size_t budget_;
};

std::optional<json> parse_yaml_with_yaml_cpp(std::string_view text) {
  try {
    YAML::Node root = YAML::Load(std::string(text));
    return YamlCppConverter(4 * text.size() + 1024).convert(root);
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
}

std::string dump(const std::optional<json>& v) { return v ? v->dump() : "(unreadable)"; }
std::string dump(const std::optional<ordered_json>& v) { return v ? v->dump() : "(unreadable)"; }

// Both forms of the reader against the oracle: the note index reads into an ordered_json
// sorted as it goes, every other reader into a json.
void expect_as_yaml_cpp(const std::string& text, const std::string& where) {
  const std::string want = dump(parse_yaml_with_yaml_cpp(text));
  EXPECT_EQ(dump(parse_yaml(text)), want) << where;
  EXPECT_EQ(dump(parse_yaml_ordered(text)), want) << where;
}

// Each thread keeps its parser for the next text; whatever the text before it did (failed,
// stopped at a second document, set directives), the next reads as on a thread of its own.
TEST(YamlReader, AParserKeptForTheNextTextReadsItAsANewOneWould) {
  const std::vector<std::string> texts = {
      "k: v\n", "", "# only a comment\n", "a: [1\n", "a: \"open\n", "? [x]\n: y\n", "a: 1\n--- x\n",
      "a: 1\n...\n--- [y]\n", "%YAML 1.1\n--- {f: yes, n: 0o7}\n", "%TAG !e! tag:example.com,2000:\n--- {a: !e!x 1}\n",
      "|\nzero indented\n", ">\n folded\n", "- a\n- b\n", "&a x\n", "*a\n", "[unclosed\n", "k: \"\\ud800\"\n",
      "k: " + std::string(kMaxNesting + 1, '[') + "\n", "title: T\ntags: [a, b]\n"};
  auto on_own_thread = [](const std::vector<std::string>& run) {
    std::vector<std::string> got;
    std::thread([&] {
      for (const auto& t : run) got.push_back(dump(parse_yaml(t)) + " / " + dump(parse_yaml_ordered(t)));
    }).join();
    return got;
  };
  std::vector<std::string> alone;
  for (const auto& t : texts) alone.push_back(on_own_thread({t}).front());
  for (std::size_t before = 0; before < texts.size(); ++before)
    for (std::size_t after = 0; after < texts.size(); ++after)
      EXPECT_EQ(on_own_thread({texts[before], texts[after]}).back(), alone[after]) << texts[before] << "\nthen\n" << texts[after];
}

TEST(YamlReaderOracle, ReadsEveryFixtureNotesFrontMatterAsYamlCppDid) {
  std::size_t blocks = 0;
  const auto fixtures = std::filesystem::path(WEXA_SOURCE_DIR) / "tests/fixtures";
  for (auto it = std::filesystem::recursive_directory_iterator(fixtures); it != std::filesystem::recursive_directory_iterator(); ++it) {
    const auto ext = it->path().extension();
    if (!it->is_regular_file() || (ext != ".md" && ext != ".mdx" && ext != ".markdown")) continue;
    const std::string text = utf8_lossy(wexa::testing::read_file(it->path()));
    auto block = extract_front_matter_block(text);
    if (!block) continue;
    ++blocks;
    expect_as_yaml_cpp(std::string(*block), it->path().string());
  }
  EXPECT_GT(blocks, 5u);
}

TEST(YamlReaderOracle, ReadsGeneratedFrontMatterOfEveryScalarFormAsYamlCppDid) {
  const std::vector<std::string> values = {
      // nulls, booleans and words YAML 1.1 would have typed
      "", "~", "null", "Null", "NULL", "nULL", "true", "True", "TRUE", "false", "tRue", "yes", "No", "on", "OFF", "y",
      // integers in every base, signs, the 64-bit edges and past them
      "0", "012", "-0", "+7", "0o17", "0o8", "0x1F", "0xff", "0X1F", "1_000", "9223372036854775807",
      "-9223372036854775808", "-9223372036854775809", "18446744073709551615", "18446744073709551616", "0x", "0o",
      // floats, the ones JSON cannot hold, dates and versions
      "1.5", ".5", "5.", "-.5e-3", "1e3", "1E+3", "1e400", "-1e400", "1e-400", ".inf", "-.Inf", "+.INF", ".nan", ".NaN",
      "1.2.3", "2024-01-02", "2024-01-02T10:00:00Z", "12:30", "1,000", "0b101",
      // quoted, escaped and block forms
      "\"2024\"", "'1e3'", "\"\"", "''", "'it''s'", "\"a\\tb\"", "\"\\u00e9\"", "\"\\ud800\"", "\"\\x41\"",
      "\"true\"", "'~'", "|\n  line one\n  line two\n", "|-\n  kept\n", "|+\n  kept\n\n", ">\n  folded\n  text\n",
      ">-\n  folded\n", "|2\n   indented\n",
      // tags: core, non-specific, custom, on the wrong form
      "!!str 5", "!!str", "!!str ~", "!!int 7", "!!int \"7\"", "!!int x", "!!float 5", "!!float .inf", "!!bool true",
      "!!bool yes", "!!null ~", "!!null x", "! 12", "!foo 12", "!foo \"12\"", "!<tag:yaml.org,2002:int> 3",
      // collections, flow and block, anchors and aliases
      "[1, \"b\", ~, [x, {k: v}]]", "[]", "{}", "{a: 1, b: [2, 3]}", "[a: 1]", "\n  - one\n  - two\n",
      "\n  inner: 1\n  other: [x]\n", "&anchor 5", "*anchor", "&list [1, 2]", "*list",
      // keys out of order and repeated, at every level, and a mapping reused by an alias
      "{z: 1, a: 2, z: 3}", "\n  z: [{b: 1, a: 2}]\n  m: 1\n  z: 2\n", "&map {b: 1, a: {d: 1, c: 2}}", "*map",
      "{\"\": 1, \"\\0\": 2, \"é\": 3, \"e\": 4, \"Z\": 5}",
      // plain text with the marks plain scalars may hold, lines folded, comments, unicode
      "just some words", "a: b", "x # a comment", "http://example.com/a?b=c#d", "multi\n  line\n  plain",
      "Ümlaut ✓ 😀", "\"😀\"", "-", "- item", "@at", "`tick`", "%percent", "[unclosed", "{unclosed", "a\tb", "\t",
      "key: with: colons"};
  const std::vector<std::string> keys = {"title", "draft", "1", "~", "null", "\"quoted key\"", "'single'", "Ümlaut",
                                         "? complex", "&k anchored", "*k", "tags", "[a, b]", "a b c", "title"};
  std::mt19937 random(26);
  auto one_of = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  for (const auto& v : values) {
    const std::string text = "key: " + v + "\n";
    expect_as_yaml_cpp(text, text);
    if (v == "-" || v.starts_with("http")) continue;  // in a flow list: among the mended readings below
    const std::string in_list = "list: [" + v + "]\n";
    expect_as_yaml_cpp(in_list, in_list);
  }
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (unsigned lines = 1 + random() % 8; lines > 0; --lines) {
      if (random() % 10 == 0) text += "# a comment line\n";
      text += one_of(keys) + ": " + one_of(values) + "\n";
      if (random() % 8 == 0) text += "  - " + one_of(values) + "\n";
    }
    expect_as_yaml_cpp(text, text);
  }
  // Mappings longer than a front matter usually is, keys out of order; every other one repeats a key.
  const std::vector<std::string> plain_values = {"1", "x y", "\"q\"", "[a, b]", "{m: 1, a: 2}", "~", "1.5", "true"};
  std::vector<int> numbers(70);
  for (int round = 0; round < 40; ++round) {
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), random);
    const unsigned lines = 30 + random() % 40;
    std::string text;
    for (unsigned line = 0; line < lines; ++line) text += "k" + std::to_string(numbers[line]) + ": " + one_of(plain_values) + "\n";
    const bool repeats = round % 2 == 1;
    if (repeats) text += "k" + std::to_string(numbers[random() % lines]) + ": again\n";
    ASSERT_EQ(parse_yaml_ordered(text).has_value(), !repeats) << text;
    expect_as_yaml_cpp(text, text);
  }
}

// Where the two readers part: yaml-cpp read an unclosed quote to the end of the block as one
// string (swallowing every later key) and a lone "-" in a flow list, and refused a ':' inside
// a flow list's plain scalar, which YAML 1.2 allows.
TEST(YamlReaderOracle, MendsWhatYamlCppMisread) {
  const struct {
    const char* text;
    const char* yaml_cpp;
    const char* now;
  } cases[] = {
      {"a: \"open\nb: 1\n", R"({"a":"open b: 1 "})", "(unreadable)"},
      {"a: 'open\nb: 1\n", R"({"a":"open b: 1 "})", "(unreadable)"},
      {"a: [-]\n", R"({"a":["-"]})", "(unreadable)"},
      {"a: [http://x.org/a?b#c]\n", "(unreadable)", R"({"a":["http://x.org/a?b#c"]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dump(parse_yaml_with_yaml_cpp(c.text)), c.yaml_cpp) << c.text;
    EXPECT_EQ(dump(parse_yaml(c.text)), c.now) << c.text;
    EXPECT_EQ(dump(parse_yaml_ordered(c.text)), c.now) << c.text;
  }
}

}  // namespace
}  // namespace wexa
