// The built resource modules and the loader: every table well formed, every
// text valid CP932, every text number the system asks for present with its
// printf conversions, and modules that are not resource modules refused.
#include <cctype>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/texts/module_texts.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// module stem -> file of the Japanese set
const std::map<std::string, std::string> kModules = {
    {"mqd9", "mqd90411.DLL"}, {"Oth9", "Oth90411.DLL"}, {"prd9", "prd90411.DLL"}, {"WDL", "WDL0411.DLL"}};

// A temporary program folder with copies of the built modules in RSC.
class Modules : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one folder. mkdtemp replaces the X's of tmpl in
  // place, so root_ has to be built from tmpl after that call. The tests can put files of their
  // own beside the copies without touching the build folder.
  static void SetUpTestSuite() {
    std::string tmpl = (fs::temp_directory_path() / "v9rsc-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = new fs::path(tmpl);
    fs::create_directories(*root_ / "RSC");
    for (const auto& [stem, file] : kModules)
      fs::copy_file(fs::path(v9test::BinDir()) / "RSC" / file, *root_ / "RSC" / file);
  }
  static void TearDownTestSuite() {
    // The error_code overload keeps a failed removal from throwing out of the tear-down.
    std::error_code ec;
    fs::remove_all(*root_, ec);
    delete root_;
  }
  // Gives a handle that the caller has to hand back with FreeModule. A stem that is not in
  // kModules makes at() throw instead of loading something else.
  static win::ModuleHandle Load(const std::string& stem) {
    return win::LoadModule(win::FromFsPath(*root_ / "RSC" / kModules.at(stem)));
  }
  // "badmagic" becomes rscfake/badmagic.DLL under the test folder; the names match the FAKE_
  // definitions the fake module is built with.
  static std::string Fake(const char* name) {
    return win::FromFsPath(fs::path(v9test::TestDir()) / "rscfake" / (std::string(name) + ".DLL"));
  }
  static fs::path* root_;
};
fs::path* Modules::root_ = nullptr;

// The converted text is dropped, as only the success of the conversion counts. Null is refused
// before the conversion sees it; callers for whom null is allowed test for that first.
bool ValidText(const char* text) {
  std::string utf8;
  return text != nullptr && win::TryCp932ToUtf8(text, utf8);
}

// The printf conversions of a text, in order ("%%" is no conversion), as the
// data services read them.
std::vector<std::string> Conversions(std::string_view s) {
  // Order and repeats are kept, because callers compare the whole list with the one they expect. A
  // piece the parser marks as not valid is left out, so a text with a lone percent sign gives an
  // empty list.
  std::vector<std::string> out;
  for (const PrdFormatConversion& c : PrdFormat_Conversions(s))
    if (c.valid) out.push_back(c.text);
  return out;
}

TEST_F(Modules, EveryModuleLoadsWithItsLanguage) {
  for (const auto& [stem, file] : kModules) {
    SCOPED_TRACE(file);
    win::ModuleHandle m = Load(stem);
    ASSERT_NE(m, 0u) << win::LastModuleError();
    const win::ResModule* r = win::ModuleResources(m);
    ASSERT_NE(r, nullptr);
    // 0x0411 is the Windows language identifier for Japanese, the same number the file names
    // carry.
    EXPECT_EQ(r->language, 0x0411);
    EXPECT_GT(r->string_count, 0);
    win::FreeModule(m);
  }
}

TEST_F(Modules, TablesAreWellFormed) {
  for (const auto& [stem, file] : kModules) {
    SCOPED_TRACE(file);
    win::ModuleHandle m = Load(stem);
    const win::ResModule* r = win::ModuleResources(m);
    ASSERT_NE(r, nullptr);
    // insert().second is false when the number is already in the set; this is how duplicates are
    // found here and in the sets for dialogs, controls, menus and bitmaps below.
    std::set<int> ids;
    for (int i = 0; i < r->string_count; ++i) {
      const win::ResString& s = r->strings[i];
      EXPECT_TRUE(ids.insert(s.id).second) << "string " << s.id << " twice";
      EXPECT_TRUE(ValidText(s.text)) << "string " << s.id;
      // Checked apart from ValidText, so that a text which is there but empty is reported as such.
      EXPECT_TRUE(s.text != nullptr && *s.text != '\0') << "string " << s.id << " is empty";
    }
    std::set<int> dialogs;
    for (int i = 0; i < r->dialog_count; ++i) {
      const win::ResDialog& d = r->dialogs[i];
      SCOPED_TRACE("dialog " + std::to_string(d.id));
      EXPECT_TRUE(dialogs.insert(d.id).second);
      // A dialog may go without a caption, but a caption that is there must convert; the font face
      // is required.
      EXPECT_TRUE(d.caption == nullptr || ValidText(d.caption));
      EXPECT_TRUE(ValidText(d.font_face));
      EXPECT_GT(d.font_points, 0);
      EXPECT_GT(d.cx, 0);
      EXPECT_GT(d.cy, 0);
      std::set<int> controls;
      for (int k = 0; k < d.item_count; ++k) {
        const win::ResDialogItem& it = d.items[k];
        SCOPED_TRACE("control " + std::to_string(it.id));
        // -1 stands for a control without a number of its own and may occur many times in a
        // dialog; other numbers must be unique within it.
        if (it.id != -1) {
          EXPECT_TRUE(controls.insert(it.id).second) << "control id twice";
        }
        EXPECT_TRUE(it.text == nullptr || ValidText(it.text));
        EXPECT_GE(it.x, 0);
        EXPECT_GE(it.y, 0);
        EXPECT_GT(it.cx, 0);
        EXPECT_GT(it.cy, 0);
        // The far edge may touch the dialog's edge but not pass it: x 10 with cx 50 fits a dialog
        // of cx 60, not one of cx 59.
        EXPECT_LE(it.x + it.cx, d.cx);
        EXPECT_LE(it.y + it.cy, d.cy);
        // Other kinds may have a null text; this kind must carry one, as the "Grid" control of the
        // positioning pages does.
        if (it.kind == win::ControlKind::kOutside) {
          EXPECT_TRUE(it.text != nullptr && *it.text != '\0');
        }
      }
    }
    std::set<int> menus;
    for (int i = 0; i < r->menu_count; ++i) {
      const win::ResMenu& menu = r->menus[i];
      SCOPED_TRACE("menu " + std::to_string(menu.id));
      EXPECT_TRUE(menus.insert(menu.id).second);
      // The items form a flat list in which depth gives the nesting. An item may go one level
      // deeper only right after a popup, and may come back up by several levels. Depths 0 (popup),
      // 1, 1, 0 pass; 0 (popup), 2 fails because 2 > 0 + 1, and 0 (no popup), 1 fails because 1 >
      // 0 + 0.
      int depth = 0;
      bool popup_before = false;
      for (int k = 0; k < menu.item_count; ++k) {
        const win::ResMenuItem& it = menu.items[k];
        EXPECT_GE(it.depth, 0);
        EXPECT_LE(it.depth, depth + (popup_before ? 1 : 0)) << "item " << k << " deeper than its popup";
        // Separators need no text, but they still count for the depth of the item after them.
        if (!(it.flags & win::kMenuSeparator)) {
          EXPECT_TRUE(ValidText(it.text)) << "item " << k;
        }
        depth = it.depth;
        popup_before = (it.flags & win::kMenuPopup) != 0;
      }
    }
    std::set<int> bitmaps;
    for (int i = 0; i < r->bitmap_count; ++i) {
      const win::ResBitmap& b = r->bitmaps[i];
      EXPECT_TRUE(bitmaps.insert(b.id).second) << "bitmap " << b.id;
      EXPECT_GT(b.width, 0);
      EXPECT_GT(b.height, 0);
      EXPECT_NE(b.argb, nullptr);
      // Compared by address: the lookup has to give the table's own entry, not a copy or another
      // entry with the same number.
      EXPECT_EQ(win::FindBitmap(m, b.id), &b);
    }
    // Bitmaps by name: found by their name in any ASCII case, each name once.
    std::set<std::string> names;
    for (int i = 0; i < r->named_bitmap_count; ++i) {
      const win::ResNamedBitmap& b = r->named_bitmaps[i];
      ASSERT_NE(b.name, nullptr);
      // Folded to upper case before the insert, so that two names differing only in case count as
      // the same name. The cast to unsigned char is needed because toupper and tolower are
      // undefined for negative char values.
      std::string upper = b.name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(names.insert(upper).second) << "bitmap " << b.name << " twice";
      EXPECT_GT(b.width, 0);
      EXPECT_GT(b.height, 0);
      EXPECT_EQ(win::FindNamedBitmap(m, b.name), &b);
      std::string lower = b.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(win::FindNamedBitmap(m, lower), &b);
    }
    win::FreeModule(m);
  }
}

// tests/resources/text_ids.txt: "<module> <id> [conversions...]" per line.
TEST_F(Modules, EveryTextNumberInTheListIsThere) {
  std::ifstream list(fs::path(v9test::SourceDir()) / "tests" / "resources" / "text_ids.txt");
  ASSERT_TRUE(list.is_open());
  std::map<std::string, win::ModuleHandle> handles;
  // Each module is loaded once for the whole list and freed after the loop, rather than once per
  // line.
  for (const auto& [stem, file] : kModules) handles[stem] = Load(stem);
  std::string line;
  int checked = 0;
  int line_no = 0;
  while (std::getline(list, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string stem;
    int id = 0;
    in >> stem >> id;
    // Fails when either read failed: a line "mqd9 abc" gives a stem but no number and stops the
    // test with its line number.
    ASSERT_TRUE(in) << "text_ids.txt:" << line_no << " cannot be read: " << line;
    // Checked before handles[stem] is used below, as operator[] would quietly add a zero handle
    // for an unknown stem.
    ASSERT_TRUE(handles.count(stem)) << "text_ids.txt:" << line_no << " names no module: " << stem;
    std::vector<std::string> want;
    // The rest of the line is the expected list, in order: after "%s %04X" the text must carry
    // exactly these two, and after nothing it must carry none.
    for (std::string c; in >> c;) want.push_back(c);
    std::optional<std::string> text = win::LoadString(handles[stem], id);
    // Reported without ending the test, so that one run names all the missing numbers.
    if (!text) {
      ADD_FAILURE() << stem << " text " << id << " is missing (text_ids.txt:" << line_no << ")";
      continue;
    }
    EXPECT_EQ(Conversions(*text), want) << stem << " text " << id << " carries other printf conversions";
    ++checked;
  }
  // Without this, a list holding nothing but comment lines would pass.
  EXPECT_GT(checked, 0);
  for (auto& [stem, m] : handles) win::FreeModule(m);
}

// The fault: the file-information dialog wrote Cancel "キャンセル" where every
// other dialog of the module writes "ｷｬﾝｾﾙ". The save-range dialog (349) keeps
// its own full-width caption.
TEST_F(Modules, CancelButtonsOfTheModuleReadAlike) {
  win::ModuleHandle m = Load("mqd9");
  const win::ResModule* r = win::ModuleResources(m);
  ASSERT_NE(r, nullptr);
  constexpr int kSaveRange = 349;
  int cancels = 0;
  for (int i = 0; i < r->dialog_count; ++i) {
    const win::ResDialog& d = r->dialogs[i];
    for (int k = 0; k < d.item_count; ++k) {
      const win::ResDialogItem& it = d.items[k];
      if (it.id != 2 || it.text == nullptr) continue;  // 2: the Cancel button
      const std::string text = it.text;
      if (text == "キャンセル") {
        EXPECT_EQ(d.id, kSaveRange) << "dialog " << d.id;
      }
      if (text == "ｷｬﾝｾﾙ") ++cancels;
    }
  }
  // Guards the loop itself: if no caption matched the half-width spelling, the check above could
  // pass without having compared anything useful.
  EXPECT_GT(cancels, 10);
  win::FreeModule(m);
}

TEST_F(Modules, TextsArriveAsCp932Bytes) {
  win::ModuleHandle m = Load("mqd9");
  // 局番 (station number) is 8B C7 94 D4 in CP932.
  EXPECT_EQ(win::LoadString(m, 11006), std::string("\x8B\xC7\x94\xD4"));
  // The same bytes again, written as a literal: it matches only when the compiler stores literals
  // as CP932, which the other Japanese comparisons of this file rest on too.
  EXPECT_EQ(win::LoadString(m, 11006), std::string("局番"));
  // An absent number gives no value, which is different from an empty text.
  EXPECT_EQ(win::LoadString(m, 99999), std::nullopt);
  win::FreeModule(m);
}

TEST_F(Modules, PositioningPageTemplates) {
  win::ModuleHandle m = Load("mqd9");
  struct Want {
    int id, cx, cy, controls;
  };
  // Dialog 107, for example, must be 386 by 247 dialog units with 34 controls.
  for (Want w : {Want{107, 386, 247, 34}, Want{470, 442, 271, 40}}) {
    const win::ResDialog* d = win::FindDialog(m, w.id);
    ASSERT_NE(d, nullptr) << w.id;
    EXPECT_STREQ(d->caption, "編集");
    EXPECT_STREQ(d->font_face, "ＭＳ Ｐゴシック");
    EXPECT_EQ(d->font_points, 9);
    EXPECT_EQ(d->cx, w.cx);
    EXPECT_EQ(d->cy, w.cy);
    EXPECT_EQ(d->item_count, w.controls);
    EXPECT_EQ(d->items[0].id, 1029);
    EXPECT_EQ(d->items[0].kind, win::ControlKind::kOutside);
    EXPECT_STREQ(d->items[0].text, "Grid");
  }
  EXPECT_NE(win::FindDialog(m, 100), nullptr);
  EXPECT_EQ(win::FindDialog(m, 12345), nullptr);
  EXPECT_EQ(win::FindMenu(m, 12345), nullptr);
  win::FreeModule(m);
}

TEST_F(Modules, SameModuleTwiceIsOneHandleWithReferences) {
  win::ModuleHandle a = Load("Oth9");
  win::ModuleHandle b = Load("Oth9");
  ASSERT_NE(a, 0u);
  // The second load gives the same handle and adds a reference, so two FreeModule calls are needed
  // before the module is gone. After the first one the tables must still be reachable.
  EXPECT_EQ(a, b);
  win::FreeModule(a);
  EXPECT_NE(win::ModuleResources(b), nullptr);
  win::FreeModule(b);
  // A freed handle finds nothing, even when the same file is loaded again.
  EXPECT_EQ(win::ModuleResources(a), nullptr);
  EXPECT_EQ(win::LoadString(a, 1001), std::nullopt);
  win::ModuleHandle c = Load("Oth9");
  // A new load gets a new handle value, so a stale handle kept by a caller cannot reach the module
  // loaded later.
  EXPECT_NE(c, a);
  win::FreeModule(c);
  win::FreeModule(c);  // one free too many does no harm
}

TEST_F(Modules, WhatIsNoResourceModuleIsRefused) {
  for (const char* fake : {"noentry", "badmagic", "badversion", "nulltable", "badcounts"}) {
    SCOPED_TRACE(fake);
    win::ModuleHandle m = win::LoadModule(Fake(fake));
    // The fakes are proper shared objects, so loading them succeeds and the marker function is
    // found. They are turned down one step later, when their resource table is asked for, and the
    // lookups then find nothing.
    ASSERT_NE(m, 0u) << win::LastModuleError();
    EXPECT_NE(win::ModuleSymbol(m, "FakeModuleMarker"), nullptr);
    EXPECT_EQ(win::ModuleResources(m), nullptr);
    EXPECT_EQ(win::LoadString(m, 1), std::nullopt);
    EXPECT_EQ(win::FindDialog(m, 1), nullptr);
    EXPECT_EQ(win::FindBinary(m, 1, "AVI"), nullptr);
    win::FreeModule(m);
  }
  fs::path garbage = *root_ / "RSC" / "junk0411.DLL";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // LoadModule opens it.
  std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x7f');
  EXPECT_EQ(win::LoadModule(win::FromFsPath(garbage)), 0u);
  EXPECT_FALSE(win::LastModuleError().empty());
  EXPECT_EQ(win::LoadModule(win::FromFsPath(*root_ / "RSC" / "none0411.DLL")), 0u);
  // 0x81 is the first byte of a two-byte character, and its second byte is missing.
  EXPECT_EQ(win::LoadModule(std::string("\x81")), 0u);  // not a CP932 path
  EXPECT_EQ(win::LoadModule(""), 0u);
  EXPECT_EQ(win::ModuleResources(0), nullptr);
  EXPECT_EQ(win::ModuleSymbol(0, "x"), nullptr);
}

TEST(Conversions, Parser) {
  EXPECT_EQ(Conversions("%s = 0x%04X"), (std::vector<std::string>{"%s", "%04X"}));
  // Flags, width, precision and length prefix stay part of the conversion's text, including
  // Microsoft's I64; "%%" gives nothing.
  EXPECT_EQ(Conversions("100%% %-4.4s %lu %#2x %I64d"),
            (std::vector<std::string>{"%-4.4s", "%lu", "%#2x", "%I64d"}));
  EXPECT_EQ(Conversions("トルク[%]"), std::vector<std::string>{});
}

}  // namespace
