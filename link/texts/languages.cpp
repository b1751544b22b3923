/*
 * Finds out which languages have resource DLLs in the RSC folder, settles the current one and
 * loads DLLs for it. The constructor runs in a fixed order: Rescan brings user.ini into step with
 * the folder, the settings and language list are then read back from that file, and Validate
 * checks the current language against the list. Questions, errors, process exit and the system
 * language go through a set of hooks shared by the whole process and guarded by a mutex.
 */
#include "link/texts/languages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/system.h"

namespace {

constexpr const char* kUnknownLanguage = "Unknow Language";
constexpr const char* kAskDefault = "Current language invalid, use the default language?";
constexpr const char* kNoValidDll = "No valid DLL to use!";
constexpr const char* kInvalidDll = "The Resource DLL( %s ) is invalid!";

// ---- hooks -----------------------------------------------------------------

void PrintText(const std::string& text) {
  std::string utf8;
  // Text that cannot be converted from code page 932 is printed with its bytes as they are instead
  // of being dropped.
  if (!win::TryCp932ToUtf8(text, utf8)) utf8 = text;
  std::fprintf(stderr, "%s\n", utf8.c_str());
}

CountryHooks Defaults() {
  CountryHooks h;
  // The default answer is yes, so without a user interface Validate moves an unlisted language to
  // English.
  h.ask_yes_no = [](const std::string& text) {
    PrintText(text);
    return true;
  };
  h.show_error = PrintText;
  h.exit_process = [](int code) { win::ExitProcess(code); };
  h.system_language = [] { return static_cast<int>(win::SystemDefaultLangId()); };
  return h;
}

std::mutex g_hooks_mutex;
// The caller must hold g_hooks_mutex for as long as it uses the reference.
CountryHooks& HooksLocked() {
  static CountryHooks hooks = Defaults();
  return hooks;
}

// Returns a copy, so the hooks run with the mutex released and one of them may itself call
// SetCountryHooks.
CountryHooks Hooks() {
  std::lock_guard lock(g_hooks_mutex);
  return HooksLocked();
}

// ---- settings ------------------------------------------------------------------

std::string LangKey(int i) {
  char key[16];
  // The index is written in hexadecimal: 10 gives "Lang000A".
  std::snprintf(key, sizeof key, "Lang%04X", static_cast<unsigned>(i) & 0xFFFFu);
  return key;
}

std::string Hex4(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v) & 0xFFFFu);
  return text;
}

// Numbers of the language files are written as "0x%04X" and read back as
// hexadecimal; `def` when the key is missing or holds no hexadecimal number.
int ReadHex(const std::string& file, const char* section, const std::string& key, int def) {
  std::string v = win::GetProfileString(file, section, key);
  if (v.empty()) return def;
  char* end = nullptr;
  // Base 16 accepts the "0x" prefix as well as bare digits, so "0x0411" and "0411" both give 1041.
  // Reading stops at the first other character.
  long n = std::strtol(v.c_str(), &end, 16);
  if (end == v.c_str()) return def;
  return static_cast<int>(n);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds ASCII letters only, independent of the locale, which is enough for "0x040a" to
           // match "0x040A".
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

// Rewrites a section only when its content differs, so that constructions on
// several threads and processes at once leave the file alone in the usual case.
void WriteSectionIfChanged(const std::string& file, const char* section,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
  if (win::GetProfileSection(file, section) != entries) win::WriteProfileSection(file, section, entries);
}

}  // namespace

// An empty member is set to its default, not left at the hook installed earlier, so passing an
// empty CountryHooks resets all four.
void SetCountryHooks(CountryHooks hooks) {
  CountryHooks d = Defaults();
  std::lock_guard lock(g_hooks_mutex);
  CountryHooks& h = HooksLocked();
  h.ask_yes_no = hooks.ask_yes_no ? std::move(hooks.ask_yes_no) : std::move(d.ask_yes_no);
  h.show_error = hooks.show_error ? std::move(hooks.show_error) : std::move(d.show_error);
  h.exit_process = hooks.exit_process ? std::move(hooks.exit_process) : std::move(d.exit_process);
  h.system_language = hooks.system_language ? std::move(hooks.system_language) : std::move(d.system_language);
}

CICMCountry::CICMCountry(Flavor flavor) : flavor_(flavor) {
  system_lang_ = Hooks().system_language();
  program_folder_ = win::ProgramFolder();
  resource_folder_ = win::PathJoin(program_folder_, "RSC");
  user_ini_ = win::PathJoin(resource_folder_, "user.ini");
  lang_sheet_ = win::PathJoin(resource_folder_, "LangIdSheet.ini");

  // Must come before the reads below, which take the language count and list that Rescan writes.
  Rescan();

  current_lang_ = GetIniLangID();
  // 0 means that user.ini holds no usable choice, and the system language steps in.
  if (current_lang_ == 0) current_lang_ = system_lang_;
  // This flavor knows two languages: anything but Japanese becomes English, whatever the file or
  // the system says.
  if (flavor_ == Flavor::kSafetyLoader && current_lang_ != kLangIdJapanese) current_lang_ = kLangIdEnglish;
  default_lang_ = ReadHex(user_ini_, "DefaultLangID", "LangID", kLangIdEnglish);
  user_lang_count_ = ReadHex(user_ini_, "UserLangNum", "LangNum", 0);
  // The count comes from a file that can be edited, so it is held within 0 and the maximum.
  user_lang_count_ = std::clamp(user_lang_count_, 0, kMaxUserLanguages);

  ReadUserLanguages();
  Validate();
}

CICMCountry::~CICMCountry() {
  if (module_ != 0) win::FreeModule(module_);
}

void CICMCountry::Rescan() {
  // Module titles become language keys: "mqd90411" -> "0x0411".
  std::vector<std::string> keys;
  for (const std::string& name : win::ListFolder(resource_folder_, "*.dll")) {
    std::string_view title = name;
    title = title.substr(0, title.rfind('.'));
    if (title.empty() || keys.size() >= static_cast<std::size_t>(kMaxUserLanguages)) break;
    std::string key = "0x";
    // The last four characters of the title are the language, so several DLLs of one language,
    // such as "mqd90411" and "prd90411", yield the single key "0x0411".
    key += title.size() <= 4 ? title : title.substr(title.size() - 4);
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return k == key; }))
      keys.push_back(std::move(key));
  }

  // The installed sheet gives the order; keys it does not name are not offered.
  lang_keys_.clear();
  for (std::size_t j = 0; j < keys.size(); ++j) {
    std::string wanted = win::GetProfileString(lang_sheet_, "LangIdSort", LangKey(static_cast<int>(j)),
                                               kUnknownLanguage);
    // With DLLs for 0x0409 and 0x0411 and a sheet listing 0x0411 first, the result is 0x0411,
    // 0x0409. The fallback text matches no key, since keys start with "0x".
    auto found = std::find_if(keys.begin(), keys.end(), [&](const std::string& k) { return EqualNoCase(k, wanted); });
    if (found != keys.end()) lang_keys_.push_back(*found);
  }

  std::vector<std::pair<std::string, std::string>> ids;
  std::vector<std::pair<std::string, std::string>> names;
  for (std::size_t i = 0; i < lang_keys_.size(); ++i) {
    // Both sections use the same key for a language, which is how ReadUserLanguages pairs an id
    // with its name.
    std::string key = LangKey(static_cast<int>(i));
    ids.emplace_back(key, lang_keys_[i]);
    names.emplace_back(key, win::GetProfileString(lang_sheet_, "LangIdSheet", lang_keys_[i], kUnknownLanguage));
  }
  // Whole sections, so that a language that went away leaves no stale key behind.
  WriteSectionIfChanged(user_ini_, "UserLangID", ids);
  WriteSectionIfChanged(user_ini_, "UserLangDomain", names);
  if (win::GetProfileString(user_ini_, "UserLangNum", "LangNum") != Hex4(static_cast<int>(ids.size())))
    win::WriteProfileString(user_ini_, "UserLangNum", "LangNum", Hex4(static_cast<int>(ids.size())));
}

void CICMCountry::ReadUserLanguages() {
  user_lang_ids_.clear();
  lang_names_.clear();
  for (int i = 0; i < kMaxUserLanguages; ++i) {
    std::string key = LangKey(i);
    int id = ReadHex(user_ini_, "UserLangID", key, 0xFFFF);
    // The list ends at the first missing key, so the entries must be numbered without gaps. Ids
    // and names grow together and keep the same length.
    if (id == 0xFFFF) break;
    user_lang_ids_.push_back(id);
    lang_names_.push_back(win::GetProfileString(user_ini_, "UserLangDomain", key));
  }
}

// A listed language passes at once. For another one the user is offered English; a refusal, or
// English itself being unlisted, leads to the error and the exit. If the exit hook returns,
// construction finishes with the language unchanged.
void CICMCountry::Validate() {
  if (std::find(user_lang_ids_.begin(), user_lang_ids_.end(), current_lang_) != user_lang_ids_.end()) return;
  CountryHooks hooks = Hooks();
  if (current_lang_ != kLangIdEnglish) {
    if (hooks.ask_yes_no(kAskDefault)) {
      current_lang_ = kLangIdEnglish;
      return;
    }
  }
  hooks.show_error(kNoValidDll);
  hooks.exit_process(1);
}

int CICMCountry::GetIniLangID() const { return ReadHex(user_ini_, "CurrentLangID", "LangID", 0); }

int CICMCountry::GetUserLangID(int i) const {
  return i >= 0 && i < static_cast<int>(user_lang_ids_.size()) ? user_lang_ids_[i] : 0;
}

std::string CICMCountry::GetUserLangName(int i) const {
  return i >= 0 && i < static_cast<int>(lang_names_.size()) ? lang_names_[i] : std::string();
}

// Returns 1 on success; an index out of range returns 0 and changes nothing. The choice is written
// to user.ini, where the next construction picks it up through GetIniLangID.
int CICMCountry::SetCurLangByIndex(int i) {
  if (i < 0 || i >= static_cast<int>(user_lang_ids_.size())) return 0;
  current_lang_ = user_lang_ids_[i];
  win::WriteProfileString(user_ini_, "CurrentLangID", "LangID", Hex4(current_lang_));
  return 1;
}

// Tries the current language, then the default one, so the loop runs at most twice. With current
// 0x0411, default 0x0409 and stem "prd9" it tries prd90411.DLL and then prd90409.DLL. The caller
// owns the returned handle and must free it.
win::ModuleHandle CICMCountry::LoadLangDll(std::string_view stem) {
  for (;;) {
    char id[8];
    std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(current_lang_) & 0xFFFFu);
    std::string file_name = std::string(stem) + id + ".DLL";
    win::ModuleHandle module = win::LoadModule(win::PathJoin(resource_folder_, file_name));
    // A file that loads but carries no resource table is as unusable as a missing one.
    if (module != 0 && win::ModuleResources(module) != nullptr) return module;
    if (module != 0) win::FreeModule(module);

    CountryHooks hooks = Hooks();
    const std::string_view format(kInvalidDll);
    const std::size_t at = format.find("%s");  // the text holds it
    hooks.show_error(std::string(format.substr(0, at)) + file_name + std::string(format.substr(at + 2)));
    if (current_lang_ == default_lang_) {
      // The default has failed too. The return of 0 matters only when the exit hook comes back.
      hooks.show_error(kNoValidDll);
      hooks.exit_process(1);
      return 0;
    }
    // The switch stays in force for later calls on this object but is not written to user.ini.
    current_lang_ = default_lang_;
  }
}

void CICMCountry::AddLangIDToFileName(std::string& name) const {
  char id[8];
  std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(current_lang_) & 0xFFFFu);
  // The id goes before the first dot, not the last: with 0x0411 "help.chm" becomes "help0411.chm"
  // and "a.b.txt" becomes "a0411.b.txt". A name without a dot gets it at the end.
  std::size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // The extension is cut to at most 15 bytes and the whole name to 127, through the code page 932
  // helper so that a cut respects two-byte characters.
  ext.resize(win::Cp932SafePrefix(ext, 15));
  std::string result = stem + id + ext;
  result.resize(win::Cp932SafePrefix(result, 127));
  name = std::move(result);
}

void CICMCountry::AddLangIDToFileName(char* name, std::size_t size) const {
  if (name == nullptr || size == 0) return;
  // strnlen stops at the buffer's end, so a name without a terminator is not read past it.
  std::string s(name, strnlen(name, size));
  AddLangIDToFileName(s);
  // One byte is kept for the terminator, and a longer result is cut: in a buffer of 10,
  // "help0411.chm" becomes "help0411.".
  std::size_t n = win::Cp932SafePrefix(s, size - 1);
  std::memcpy(name, s.data(), n);
  name[n] = '\0';
}
