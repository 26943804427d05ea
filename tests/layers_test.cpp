// Each folder of src/ includes only from itself and the folders below it, in
// the order the picture in ARCHITECTURE.md gives them.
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

// The folders of the picture, from the top (0) down.
std::map<std::string, int> layer_order() {
  const std::string doc = read_file(fs::path(TARNVALE_SOURCE_DIR) / "ARCHITECTURE.md");
  const std::size_t start = doc.find("```");
  const std::size_t end = doc.find("```", start + 3);
  std::map<std::string, int> order;
  if (start == std::string::npos || end == std::string::npos) return order;
  std::istringstream picture(doc.substr(start + 3, end - start - 3));
  const std::regex folder(R"(^\s+([a-z]+)/\s)");
  std::string line;
  int rank = 0;
  for (std::smatch m; std::getline(picture, line);) {
    if (std::regex_search(line, m, folder)) order.emplace(m[1].str(), rank++);
  }
  return order;
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
  const std::map<std::string, int> order = layer_order();
  const fs::path src = fs::path(TARNVALE_SOURCE_DIR) / "src";
  // Every folder of src/ has its place in the picture.
  for (const fs::directory_entry& d : fs::directory_iterator(src)) {
    if (d.is_directory()) {
      EXPECT_EQ(order.count(d.path().filename().string()), 1u) << d.path();
    }
  }
  const std::regex include(R"(#include\s+"([a-z]+)/)");
  for (const fs::directory_entry& f : fs::recursive_directory_iterator(src)) {
    if (!f.is_regular_file()) continue;
    const std::string folder = fs::relative(f.path(), src).begin()->string();
    const auto own = order.find(folder);
    if (own == order.end()) continue;
    const std::string text = read_file(f.path());
    for (std::sregex_iterator i(text.begin(), text.end(), include), e; i != e; ++i) {
      const std::string used = (*i)[1].str();
      const auto other = order.find(used);
      ASSERT_NE(other, order.end()) << f.path() << " includes from " << used;
      EXPECT_GE(other->second, own->second) << f.path() << " reaches up into " << used << "/";
    }
  }
}

}  // namespace
