#pragma once
// The safety loader's application: the start-up (language module WDL,
// "Motiq.INI" as the settings file, the single instance through the mutex
// "Global\WDLAppMutex", the check of the installed files, the operation log),
// the one document template (128: document, main frame, form), the log every
// part of the program writes to, and the shutdown.
//
// Threads: the user-interface thread, except WriteLog and SetParam22Text,
// which may be called from any thread (a transfer worker sets the text, the
// log lines are written whole under a lock).
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/fw/app.h"
#include "platform/win/module.h"
#include "platform/win/sync.h"

class CICMCountry;

constexpr const char* kWardlokMutexName = "Global\\WDLAppMutex";
constexpr const char* kWardlokSettingsFile = "Motiq.INI";

class CWardlokApp : public fw::CWinApp {
 public:
  CWardlokApp();
  ~CWardlokApp() override;

  bool InitInstance() override;
  int ExitInstance() override;

  // Language, settings file, single instance, file check, log.
  bool StartUp();
  std::string GetProgramFolder();
  bool CheckProgramFiles();
  bool OpenLog();
  // The integer key Scp of [Motiq], 0 when absent; read once.
  int GetScp();
  // Appends one line: time, user, the value text of parameter 22, the text.
  void WriteLog(std::string_view text);
  void SetParam22Text(const std::string& text);

  // The application of the process, or null.
  static CWardlokApp* Get();

 private:
  std::unique_ptr<win::NamedMutex> instanceMutex;
  std::string programFolder;
  int scpSetting = -1;
  int logStream = -1;  // the log file, open for appending from start-up to shutdown
  std::string param22Text;
  win::ModuleHandle resourceModule = 0;
  std::unique_ptr<CICMCountry> language;
  std::mutex log_mutex_;
};

// The time stamp of a log line: "2019/03/05 14:07:09.042", local time.
std::string FormatLogTime();
// WriteLog of the process's application; nothing without one.
void WriteLog(std::string_view text);
