#pragma once
// The application object: the thread object (thread.h) with the start and end
// of the instance, idle time, the document templates, the file commands and
// the settings profile.
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/thread.h"
#include "platform/fw/wnd.h"

namespace fw {

class CDocTemplate;
class CDocument;

class CWinApp : public CWinThread {
  FW_DECLARE_DYNAMIC(CWinApp)
 public:
  // The first application object made in a process is the one AfxGetApp returns.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  std::string m_pszAppName;      // caption of message boxes (text 0xE000 when not given)
  std::string m_pszProfileName;  // the settings file (full path), "<app name>.INI" in the program folder by default
  std::string m_pszHelpFilePath;
  std::string m_pszExeName;
  int m_nCmdShow = SW_SHOWNORMAL;

  virtual bool InitInstance();
  virtual int ExitInstance();
  // Idle time: count 0 after each message, growing while it returns true.
  virtual bool OnIdle(long count);
  // The message loop with idle time until WM_QUIT; runs ExitInstance at the end.
  virtual int Run();
  virtual bool SaveAllModified();
  virtual CDocument* OpenDocumentFile(const char* path);
  virtual void AddToRecentFileList(const char* path);
  // m_pszAppName, else text 0xE000.
  std::string GetAppName() const override;

  // ---- Document templates (the application owns them)
  void AddDocTemplate(CDocTemplate* tmpl);
  const std::vector<CDocTemplate*>& GetDocTemplates() const { return templates_; }
  void CloseAllDocuments(bool end_session);
  // The framework's file commands.
  void OnFileNew();
  void OnFileOpen();
  // The open/save file dialog of the file commands; false on cancel.
  virtual bool DoPromptFileName(std::string& file_name, UINT title_id, DWORD flags, bool open, CDocTemplate* tmpl);

  // ---- Settings (m_pszProfileName)
  UINT GetProfileInt(const char* section, const char* entry, int def);
  std::string GetProfileString(const char* section, const char* entry, const char* def = nullptr);
  bool WriteProfileInt(const char* section, const char* entry, int value);
  bool WriteProfileString(const char* section, const char* entry, const char* value);
  // Points the settings at a file (the safety loader points them at "Motiq.INI").
  void SetProfileFile(const std::string& path) { m_pszProfileName = path; }

  const std::vector<std::string>& RecentFiles() const { return recent_; }

 private:
  std::vector<CDocTemplate*> templates_;
  std::vector<std::unique_ptr<CDocTemplate>> owned_templates_;
  std::vector<std::string> recent_;
};

// The application of the process (the first one made, or the one set).
CWinApp* AfxGetApp();
void AfxSetApp(CWinApp* app);

}  // namespace fw
