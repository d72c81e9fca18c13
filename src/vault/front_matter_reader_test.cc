#include "vault/front_matter_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/json_limits.h"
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
  EXPECT_EQ(parse_yaml("k: 1\nk: 2\n"), json({{"k", 2}}));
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
  auto notes = scan_notes(vault.path().string());
  ASSERT_TRUE(notes) << notes.error();
  ASSERT_EQ(notes->size(), std::size(cases));
  for (const auto& c : cases) {
    const ordered_json* found = nullptr;
    for (const auto& n : *notes)
      if (n["relPath"] == c.name) found = &n;
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ((*found)["frontmatter"].dump(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace wexa
