// Figures for learn_project: a generated site of 300 entry pages, each importing a function
// module, a layout and a JSON data file, and the real projects (the pinned astro-accelerator
// starter, the blog and Starlight fixtures). Aim: under 1 s warm for the generated site.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "project/learn/project_model.h"
#include "tests/support/npm_fixtures.h"
#include "tests/support/temp_dir.h"
#include "vault/gate.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Opens `site` as the project, then learns it `rounds` times from scratch calls. The first failure
// prints its error and ends the report, so no figures come from a partly failed run.
void report(const char* what, const fs::path& site, int rounds) {
  wexa::set_open_project(site, site);
  std::vector<double> ms;
  std::size_t routes = 0, bytes = 0;
  std::string first_route;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    auto model = wexa::learn_project(site.string(), site.string());
    // The clock stops before the answer is counted and dumped, so turning it into text is not in
    // the figure.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!model) {
      std::printf("%-22s failed: %s\n", what, model.error().c_str());
      return;
    }
    // Overwritten each round: the printed counts describe the last answer, while the times cover
    // all rounds.
    routes = (*model)["routes"].size();
    if (routes) first_route = (*model)["routes"][0].dump();
    bytes = model->dump().size();
  }
  // The first round stays among the samples. The median hardly feels a cold start, but max can
  // show it.
  std::sort(ms.begin(), ms.end());
  std::printf("%-22s median %8.2f ms  max %8.2f ms  (%zu routes, %zu answer bytes)\n", what, ms[ms.size() / 2],
              ms.back(), routes, bytes);
  if (!first_route.empty()) std::printf("%-22s first route %s\n", "", first_route.c_str());
}

// Writes a site whose routes can only be understood by following imports: page to function module
// to collection, with the slug prefix held in a JSON file and the entry rendered in a shared
// layout.
void generate(const wexa::testing::TempDir& site) {
  site.write("astro.config.mjs", "import { defineConfig } from 'astro/config';\nexport default defineConfig({ site: 'https://x.test' });\n");
  site.write("src/content.config.ts", "export const collections = {};\n");
  site.write("src/data/site.json", R"({"folder": "posts", "title": "Generated"})");
  site.write("src/layouts/Post.astro", "---\nconst { entry } = Astro.props;\nconst { Content } = await render(entry);\n---\n<Content />\n");
  // Module m asks for collection c<m>, and its result passes through a filter and a local helper
  // before it is returned, so the collection's name sits a few steps away from the page.
  for (int m = 0; m < 10; ++m)
    site.write("src/lib/posts" + std::to_string(m) + ".ts",
               "import { getCollection } from 'astro:content';\n"
               "export async function getPosts() {\n  const all = await getCollection('c" + std::to_string(m) + "');\n"
               "  return sortPosts(all.filter((p) => !p.id.startsWith('drafts/')));\n}\n"
               "function sortPosts(list) {\n  return list.sort((a, b) => a.id.localeCompare(b.id));\n}\n");
  // The folder names must match the collection names used in the modules: c0 to c9, 20 notes each,
  // 200 in all.
  for (int c = 0; c < 10; ++c)
    for (int n = 0; n < 20; ++n) site.write("src/content/c" + std::to_string(c) + "/note" + std::to_string(n) + ".md", "# n\n");
  for (int p = 0; p < 300; ++p) {
    // Ten modules serve 300 pages, 30 pages each: section37 imports posts7 and so lists collection
    // c7.
    std::string m = std::to_string(p % 10);
    // The import says .js while the module on disk is .ts, so resolving it takes more than a plain
    // file lookup. `${site.folder}` is JavaScript and reaches the page as written; with "posts"
    // from site.json, the pattern strips a leading "posts/" from the id.
    site.write("src/pages/section" + std::to_string(p) + "/[...slug].astro",
               "---\nimport { getPosts } from '../../lib/posts" + m + ".js';\n"
               "import Post from '../../layouts/Post.astro';\n"
               "import site from '../../data/site.json';\n"
               "export async function getStaticPaths() {\n"
               "  const posts = await getPosts();\n"
               "  return posts.map((entry) => ({\n"
               "    params: { slug: entry.id.replace(new RegExp(`^${site.folder}/`), '') },\n"
               "    props: { entry },\n  }));\n}\n---\n<Post {...Astro.props} />\n");
  }
}

}  // namespace

int main() {
  wexa::testing::TempDir generated;
  generate(generated);
  report("generated, 300 pages", generated.path(), 20);

  wexa::testing::TempDir work;
  auto accelerator = wexa::testing::unpack_npm_pack("astro-accelerator", work / "accelerator");
  if (!accelerator) {
    std::fprintf(stderr, "%s\n", accelerator.error().c_str());
    return 1;
  }
  report("astro-accelerator", *accelerator, 50);
  // Built from the source directory, so this part does not depend on where the benchmark is
  // started.
  const fs::path fixtures = fs::path(WEXA_SOURCE_DIR) / "tests/fixtures";
  for (const char* name : {"blog-site", "starlight-site"}) {
    // Each fixture is learned from a fresh temporary copy, which keeps the source tree from being
    // opened as the project.
    wexa::testing::TempDir copy;
    fs::copy(fixtures / name, copy.path(), fs::copy_options::recursive);
    report(name, copy.path(), 50);
  }
  return 0;
}
