// Each folder of src/ includes only from itself and the folders below it, in
// the order the picture in ARCHITECTURE.md gives them; each folder of tools/
// only from itself, the tools' folders below it in their own picture, and
// the folders of src/ below driver/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders of the `n`-th picture of ARCHITECTURE.md, from the top (0)
// down.
std::map<std::string, int> layer_order(int n) {
  const std::string doc = read_file(fs::path(TARNVALE_SOURCE_DIR) / "ARCHITECTURE.md");
  std::size_t start = std::string::npos;
  std::size_t from = 0;
  for (int i = 0; i <= n; ++i) {
    start = doc.find("```", from);
    if (start == std::string::npos) return {};
    from = doc.find("```", start + 3);
    if (from == std::string::npos) return {};
    from += 3;
  }
  std::istringstream picture(doc.substr(start + 3, from - 3 - start - 3));
  const std::regex folder(R"(^\s+([a-z]+)/\s)");
  std::map<std::string, int> order;
  std::string line;
  int rank = 0;
  for (std::smatch m; std::getline(picture, line);) {
    if (std::regex_search(line, m, folder)) order.emplace(m[1].str(), rank++);
  }
  return order;
}

// Every file of the folders under `root` includes only what `may` allows of
// the folder it names; every folder has its place in `order`.
template <typename May>
void check_includes(const fs::path& root, const std::map<std::string, int>& order, May may) {
  for (const fs::directory_entry& d : fs::directory_iterator(root)) {
    if (d.is_directory()) {
      EXPECT_EQ(order.count(d.path().filename().string()), 1U) << d.path();
    }
  }
  const std::regex include(R"(#include\s+"([a-z]+)/)");
  for (const fs::directory_entry& f : fs::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    const fs::path relative = fs::relative(f.path(), root);
    if (std::next(relative.begin()) == relative.end()) continue;  // not in a folder
    const std::string folder = relative.begin()->string();
    if (order.count(folder) == 0) continue;
    const std::string text = read_file(f.path());
    for (std::sregex_iterator i(text.begin(), text.end(), include), e; i != e; ++i) {
      EXPECT_TRUE(may(folder, (*i)[1].str())) << f.path() << " includes from " << (*i)[1].str();
    }
  }
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
  const std::map<std::string, int> program = layer_order(0);
  ASSERT_FALSE(program.empty());
  check_includes(fs::path(TARNVALE_SOURCE_DIR) / "src", program,
                 [&](const std::string& own, const std::string& used) {
                   const auto other = program.find(used);
                   return other != program.end() && other->second >= program.at(own);
                 });

  const std::map<std::string, int> tools = layer_order(1);
  ASSERT_FALSE(tools.empty());
  check_includes(fs::path(TARNVALE_SOURCE_DIR) / "tools", tools,
                 [&](const std::string& own, const std::string& used) {
                   const auto tool = tools.find(used);
                   if (tool != tools.end()) return tool->second >= tools.at(own);
                   const auto other = program.find(used);
                   return other != program.end() && used != "driver";
                 });
}

}  // namespace
