// The plug-in's dynamic symbols, read from its file: the names a loader shell
// binds to, the C functions outside programs find, and nothing of C++ beside
// them; and the named objects are those its entry hands out.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/loader/motiqif.h"
#include "shell/motiq_app.h"
#include "tests/support/test_paths.h"

namespace {

std::string PluginPath() { return std::string(v9test::BinDir()) + "/libV9_Bench.so"; }

// The global and weak symbols the file defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> names;
  std::ifstream in(path, std::ios::binary);
  const auto read = [&in](std::uint64_t at, void* to, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(static_cast<char*>(to), static_cast<std::streamsize>(size)));
  };
  Elf64_Ehdr eh{};
  if (!read(0, &eh, sizeof eh) || eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
    return names;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!read(eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return names;
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    std::string text(strings.sh_size, '\0');
    std::vector<Elf64_Sym> symbols(s.sh_size / sizeof(Elf64_Sym));
    if (!read(strings.sh_offset, text.data(), text.size()) ||
        !read(s.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)))
      return names;
    for (const Elf64_Sym& sym : symbols) {
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || sym.st_name >= text.size())
        continue;
      names.insert(text.c_str() + sym.st_name);
    }
  }
  return names;
}

// What a shell binds to by its C++ name: the application object, the frame's
// constructor (its complete- and base-object forms) and initSetupData.
const char* const kShellNames[] = {"_ZN2V96theAppE", "_ZN2V910CMainFrameC1EPN2fw12CMDIFrameWndE",
                                   "_ZN2V910CMainFrameC2EPN2fw12CMDIFrameWndE", "_Z13initSetupDatav"};

TEST(PluginExports, TheShellsNamesTheEntryAndTheLinksCFunctionsAreExported) {
  const std::set<std::string> exported = DefinedDynamicSymbols(PluginPath());
  ASSERT_FALSE(exported.empty()) << PluginPath();
  for (const char* name : kShellNames) EXPECT_EQ(exported.count(name), 1u) << name;
  for (const char* name : {IF::kPluginEntrySymbol, "IsPlcRunning", "Onc_WardlokRead", "Onc_WardlokWrite"})
    EXPECT_EQ(exported.count(name), 1u) << name;
}

// The standard library's templates and the plug-in's other C++ functions
// stay its own: a second copy of one in the process is never bound to it.
TEST(PluginExports, NoOtherCxxSymbolLeavesThePlugIn) {
  const std::set<std::string> named(std::begin(kShellNames), std::end(kShellNames));
  for (const std::string& name : DefinedDynamicSymbols(PluginPath())) {
    if (name.rfind("_Z", 0) != 0) continue;
    EXPECT_EQ(named.count(name), 1u) << name;
  }
}

TEST(PluginExports, TheNamedObjectsAreThoseTheEntryHandsOut) {
  void* plugin = ::dlopen(PluginPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  const auto entry = reinterpret_cast<IF::PluginEntryFn>(::dlsym(plugin, IF::kPluginEntrySymbol));
  ASSERT_NE(entry, nullptr);
  const IF::PluginExports* ex = entry();
  auto* app = static_cast<V9::CMotiqApp*>(::dlsym(plugin, "_ZN2V96theAppE"));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(static_cast<fw::CWinApp*>(app), ex->app);
  EXPECT_EQ(reinterpret_cast<void (*)()>(::dlsym(plugin, "_Z13initSetupDatav")), ex->initSetupData);
  EXPECT_NE(::dlsym(plugin, "_ZN2V910CMainFrameC1EPN2fw12CMDIFrameWndE"), nullptr);
  ::dlclose(plugin);
}

}  // namespace
