// pack_ui: turns a built UI folder into the C++ source of the asset table the hosts embed.
//   pack_ui <built UI folder> <output .cc>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "context/asset_pack.h"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  std::string bytes;
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes as one string literal, split over lines; every byte is a hex escape, so no escape can run
// into the character after it.
void write_literal(std::ostream& out, std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  out << "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) out << "\"\n    \"";
    auto b = static_cast<unsigned char>(bytes[i]);
    out << "\\x" << hex[b >> 4] << hex[b & 15];
  }
  out << "\"";
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_ui <built UI folder> <output .cc>\n";
    return 2;
  }
  fs::path dir = argv[1];
  fs::path output = argv[2];
  if (!fs::is_regular_file(dir / "index.html")) {
    std::cerr << "pack_ui: " << dir.string() << " holds no index.html; build the UI first (make ui)\n";
    return 1;
  }
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dir).generic_string();
    files.push_back({"/" + rel, read_all(entry.path())});
  }
  // The table is searched by key, bytewise.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

  std::ostringstream out;
  out << "// Made by pack_ui from the built UI; do not edit.\n"
         "#include \"context/asset_table.h\"\n\n"
         "namespace wexa {\nnamespace {\n\n"
         "using namespace std::string_view_literals;\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "// " << files[i].key << "\n";
    out << "constexpr std::string_view data" << i << " = ";
    write_literal(out, wexa::deflate_bytes(files[i].bytes));
    out << "sv;\n";
  }
  out << "\nconstexpr AssetEntry entries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    out << "    {" << quoted(files[i].key) << ", data" << i << ", " << files[i].bytes.size() << ", "
        << quoted(wexa::content_type_for(files[i].key)) << "},\n";
  out << "};\n\nconstexpr std::string_view hashes[] = {\n";
  std::size_t scripts = 0;
  for (const auto& f : files) {
    if (!wexa::is_script_path(f.key)) continue;
    out << "    " << quoted(wexa::script_hash_source(f.bytes)) << ",\n";
    ++scripts;
  }
  if (scripts == 0) out << "    \"\",\n";  // an array cannot be empty; the span below leaves it out
  out << "};\n\n}  // namespace\n\n"
         "const AssetTable& embedded_ui_assets() {\n"
         "  static const AssetTable table{entries, std::span(hashes, "
      << scripts << ")};\n  return table;\n}\n\n}  // namespace wexa\n";

  fs::path tmp = output;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << out.str();
    if (!f) {
      std::cerr << "pack_ui: could not write " << tmp.string() << "\n";
      return 1;
    }
  }
  fs::rename(tmp, output);
  return 0;
}
