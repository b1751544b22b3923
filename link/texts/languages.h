#pragma once
// The language chooser: which language is current, which languages the
// installed resource modules offer, and the loading of a module by its stem.
//
// Every caller constructs a short-lived CICMCountry when it needs a module or
// a language-specific file name. The modules and the two language files live
// in the RSC folder of the program folder:
//   RSC/<stem><language id as %04X>.DLL   for example RSC/mqd90411.DLL
//   RSC/LangIdSheet.ini                   the installed list: [LangIdSort], [LangIdSheet]
//   RSC/user.ini                          the user's choice and the list of the last scan
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/module.h"

constexpr int kLangIdEnglish = 0x0409;   // 1033, the fall-back when user.ini names none
constexpr int kLangIdJapanese = 0x0411;  // 1041
constexpr int kMaxUserLanguages = 512;

// What the chooser does outside itself. The program's user interface installs
// its message boxes here; tests install recorders. Texts are CP932.
struct CountryHooks {
  // Question box (Yes/No, question icon); true for Yes.
  std::function<bool(const std::string& text)> ask_yes_no;
  // Error box (OK, error icon).
  std::function<void(const std::string& text)> show_error;
  // Ends the process with the code. Only a test's replacement returns; the
  // chooser then goes on as if the user had made no choice.
  std::function<void(int code)> exit_process;
  // The system's default language id.
  std::function<int()> system_language;
};

// Installs hooks; an empty member keeps (or restores) the default: text on
// standard error, Yes to the question, the end of the process, and
// win::SystemDefaultLangId().
void SetCountryHooks(CountryHooks hooks);

class CICMCountry {
 public:
  // The safety loader's copy keeps only Japanese; any other choice becomes English.
  enum class Flavor { kPlugin, kSafetyLoader };

  // Builds the paths, rescans the modules into user.ini, reads the current,
  // default and user languages and validates the current one; an unusable
  // choice asks the user and may end the process (through the hooks).
  explicit CICMCountry(Flavor flavor = Flavor::kPlugin);
  virtual ~CICMCountry();
  CICMCountry(const CICMCountry&) = delete;
  CICMCountry& operator=(const CICMCountry&) = delete;

  // Loads RSC/<stem><current id>.DLL; the caller frees it with win::FreeModule.
  // A missing or damaged module is reported, and the default language is
  // tried; when that fails too the process ends. 0 only when the exit hook returned.
  win::ModuleHandle LoadLangDll(std::string_view stem);

  int GetLangID() const { return current_lang_; }
  // [CurrentLangID] LangID of user.ini, read now; 0 when absent.
  int GetIniLangID() const;
  int GetUserLangCount() const { return user_lang_count_; }
  // Id and display name of user language i (menu order); 0 and "" out of range.
  int GetUserLangID(int i) const;
  std::string GetUserLangName(int i) const;
  // Makes user language i current and stores it in user.ini; 1, or 0 for an index out of range.
  int SetCurLangByIndex(int i);

  // Inserts the current id as four upper-case hex digits before the first '.'
  // ("V9_LTRSPRM.MNT" -> "V9_LTRSPRM0411.MNT"), or appends it when there is no
  // '.'. The extension part keeps at most 15 bytes, the result at most 127.
  void AddLangIDToFileName(std::string& name) const;
  // The same in a caller's buffer of `size` bytes (the result is cut to fit).
  void AddLangIDToFileName(char* name, std::size_t size) const;

 private:
  void Rescan();
  void ReadUserLanguages();
  void Validate();

  int default_lang_ = kLangIdEnglish;
  int system_lang_ = kLangIdEnglish;
  int current_lang_ = 0;
  int user_lang_count_ = 0;
  win::ModuleHandle module_ = 0;  // never set here: modules belong to the caller of LoadLangDll
  std::vector<int> user_lang_ids_;
  std::vector<std::string> lang_keys_;   // the scan's ordered language keys ("0x0411")
  std::vector<std::string> lang_names_;  // display names of the user languages
  std::string program_folder_;
  std::string resource_folder_;
  std::string user_ini_;
  std::string lang_sheet_;
  Flavor flavor_;
};
