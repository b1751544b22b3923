// The layers hold by themselves: every include of every source of the tree is
// checked against the layout table of the README (which folder may use which),
// no folder includes another folder's detail/ headers, Qt is included only
// where the table allows it, and every source lies in a folder of the table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Breaches known and accepted for a while, as {including file, included file},
// each with the work that removes it; none today. The test fails on an entry
// that no include matches any more, so the list cannot outlive its breaches.
const std::set<std::pair<std::string, std::string>> kKnownBreaches = {};

struct Layer {
  std::set<std::string> may_use;
  bool qt = false;
  bool any = false;
};

struct Layout {
  std::map<std::string, std::string> folder_layer;  // folder -> the layer it belongs to
  std::map<std::string, Layer> layers;
  std::vector<std::string> problems;
};

std::vector<std::string> Backticked(const std::string& cell) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = cell.find('`', at)) != std::string::npos) {
    const std::size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    out.push_back(cell.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  const std::size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The "## Layout" table: | Folder | Holds | May use |. A row's folders (in
// backticks) form one layer; "part of `x`" adds them to layer x instead.
Layout ReadLayout(const fs::path& readme) {
  Layout layout;
  std::ifstream in(readme);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inside = line == "## Layout";
      continue;
    }
    if (!inside || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(Trim(cell));
    if (cells.size() < 3) {
      layout.problems.push_back("a row of the layout table without a May use column: " + line);
      continue;
    }
    const std::vector<std::string> folders = Backticked(cells[0]);
    const std::string& may = cells[2];
    if (may.rfind("part of `", 0) == 0) {
      const std::string owner = Backticked(may).front();
      for (const std::string& f : folders) layout.folder_layer[f] = owner;
      continue;
    }
    Layer layer;
    layer.any = may.find("any folder") != std::string::npos;
    for (const std::string& use : Backticked(may)) {
      if (use == "Qt")
        layer.qt = true;
      else
        layer.may_use.insert(use);
    }
    for (const std::string& f : folders) {
      layout.folder_layer[f] = f;
      layout.layers[f] = layer;
    }
  }
  for (const auto& [folder, layer] : layout.folder_layer)
    if (!layout.layers.count(layer)) layout.problems.push_back(folder + " is part of " + layer + ", which has no row");
  for (const auto& [name, layer] : layout.layers)
    for (const std::string& use : layer.may_use)
      if (!layout.layers.count(use)) layout.problems.push_back(name + " may use " + use + ", which has no row");
  return layout;
}

// The layer of a path of the tree: that of the deepest folder of the table holding it.
std::string LayerOf(const Layout& layout, const std::string& path) {
  std::string best_folder;
  for (const auto& [folder, layer] : layout.folder_layer)
    if ((path.rfind(folder + "/", 0) == 0) && folder.size() > best_folder.size()) best_folder = folder;
  return best_folder.empty() ? std::string() : layout.folder_layer.at(best_folder);
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".inc";
}

// The sources of the tree, as paths from its root; build folders and hidden ones left out.
std::vector<std::string> Sources(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      const bool top = it.depth() == 0;
      if (name.front() == '.' || (top && name.rfind("build", 0) == 0)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSource(it->path())) out.push_back(fs::relative(it->path(), root).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Include {
  int line = 0;
  bool angle = false;
  std::string text;
};

std::vector<Include> Includes(const fs::path& file) {
  std::vector<Include> out;
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') continue;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) continue;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) continue;
    const char close = line[at] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, at + 1);
    if (end == std::string::npos) continue;
    out.push_back({n, close == '>', line.substr(at + 1, end - at - 1)});
  }
  return out;
}

// What is wrong with the includes of the tree at `root` by its README's table,
// one text per breach; `breaches` are the known ones, and those met are added
// to `seen`.
std::vector<std::string> CheckTree(const fs::path& root, const std::set<std::pair<std::string, std::string>>& breaches,
                                   std::set<std::pair<std::string, std::string>>& seen) {
  const Layout layout = ReadLayout(root / "README.md");
  std::vector<std::string> out = layout.problems;
  if (layout.layers.empty()) out.push_back("README.md has no layout table");
  std::set<std::string> unplaced;
  for (const std::string& file : Sources(root)) {
    const std::string layer = LayerOf(layout, file);
    if (layer.empty()) {
      unplaced.insert(fs::path(file).parent_path().generic_string());
      continue;
    }
    const Layer& rules = layout.layers.at(layer);
    for (const Include& inc : Includes(root / file)) {
      const std::string where = file + ":" + std::to_string(inc.line) + ": ";
      if (inc.angle) {
        if (!inc.text.empty() && inc.text[0] == 'Q' && !rules.qt && !rules.any)
          out.push_back(where + "<" + inc.text + "> but " + layer + " uses no Qt");
        continue;
      }
      // A header beside the file, or one named from the root.
      const fs::path beside = fs::path(file).parent_path() / inc.text;
      std::string target;
      if (fs::exists(root / beside))
        target = beside.lexically_normal().generic_string();
      else if (fs::exists(root / inc.text))
        target = fs::path(inc.text).lexically_normal().generic_string();
      else
        continue;  // not a file of the tree (a system header in quotes)
      if (breaches.count({file, target})) {
        seen.insert({file, target});
        continue;
      }
      if (inc.text.find('/') != std::string::npos && inc.text != target)
        out.push_back(where + "\"" + inc.text + "\" is not written from the root of the tree");
      // "x/detail/..." belongs to x (the '/' before "detail" is at detail - 1 of target):
      // only x's own layer reaches it, not a subfolder of x that is a layer of its own.
      const std::size_t detail = ("/" + target).find("/detail/");
      if (detail != std::string::npos) {
        const std::string owner = detail == 0 ? std::string() : target.substr(0, detail - 1);
        if (owner.empty() || file.rfind(owner + "/", 0) != 0 || LayerOf(layout, target) != layer)
          out.push_back(where + target + " is private to " + owner + "/");
      }
      const std::string used = LayerOf(layout, target);
      if (used.empty())
        out.push_back(where + target + " lies in no folder of the layout table");
      else if (used != layer && !rules.any && !rules.may_use.count(used))
        out.push_back(where + layer + " may not use " + used + " (" + target + ")");
    }
  }
  for (const std::string& folder : unplaced)
    out.push_back(folder + "/ holds sources but no row of the README's layout table names it");
  return out;
}

TEST(Layers, TheTreeKeepsItsLayers) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const std::string& problem : CheckTree(v9test::SourceDir(), kKnownBreaches, seen)) ADD_FAILURE() << problem;
  for (const auto& breach : kKnownBreaches)
    EXPECT_TRUE(seen.count(breach)) << "the known breach " << breach.first << " -> " << breach.second
                                    << " is gone: remove it from kKnownBreaches";
}

// The check itself, on a small tree with one breach of each kind.
TEST(Layers, EachKindOfBreachIsFound) {
  std::string tmpl = (fs::temp_directory_path() / "v9layers-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path root(tmpl);
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  };
  write("README.md",
        "# T\n\n## Layout\n\n| Folder | Holds | May use |\n|---|---|---|\n"
        "| `base` | the base | the C++ library |\n"
        "| `base/sub` | a part | part of `base` |\n"
        "| `gui` | windows | `base`, `Qt` |\n"
        "| `gui/qt` | the windows on screen | `gui`, `Qt` |\n"
        "| `top` | the top | `gui` |\n"
        "| `tests` | tests | any folder |\n\n## Next\n\n| `ignored` | x | `nothing` |\n");
  write("base/a.h", "#include <vector>\n#include \"base/detail/p.h\"\n#include \"base/sub/s.h\"\n");
  write("base/detail/p.h", "");
  write("base/sub/s.h", "#include \"../a.h\"\n");
  write("gui/w.cpp", "#include <QWidget>\n#include \"base/a.h\"\n#include \"top/t.h\"\n#include \"w.h\"\n");
  write("gui/w.h", "");
  write("gui/detail/g.h", "");
  write("gui/qt/q.cpp", "#include \"gui/w.h\"\n#include \"gui/detail/g.h\"\n");
  write("top/t.h", "#include <QPainter>\n#include \"base/detail/p.h\"\n#include \"gui/w.h\"\n#include \"system.h\"\n");
  write("tests/x_test.cpp", "#include <QTest>\n#include \"top/t.h\"\n#include \"gui/w.h\"\n");
  write("stray/s.cpp", "");
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<std::string> found = CheckTree(root, {{"top/t.h", "gui/w.h"}}, seen);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {
      "base/sub/s.h:1: \"../a.h\" is not written from the root of the tree",
      "gui/qt/q.cpp:2: gui/detail/g.h is private to gui/",
      "gui/w.cpp:3: gui may not use top (top/t.h)",
      "stray/ holds sources but no row of the README's layout table names it",
      "top/t.h:1: <QPainter> but top uses no Qt",
      "top/t.h:2: base/detail/p.h is private to base/",
      "top/t.h:2: top may not use base (base/detail/p.h)",
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(seen.size(), 1u);
  fs::remove_all(root);
}

}  // namespace
