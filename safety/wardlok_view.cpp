#include "safety/wardlok_view.h"

#include "resources/wdl/ids.h"

#include "safety/wardlok_app.h"
#include "safety/wardlok_doc.h"

FW_IMPLEMENT_DYNCREATE(CWardlokView, fw::CFormView)

CWardlokView::CWardlokView() : CFormView(wdl::IDD_FORM) {}

CWardlokDoc* CWardlokView::GetDocument() const { return static_cast<CWardlokDoc*>(m_pDocument); }

void CWardlokView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  LoadParameterTable();
}

bool CWardlokView::LoadParameterTable() {
  CWardlokApp* app = CWardlokApp::Get();
  SfParamList entries;
  const bool loaded = LoadParameterTableFile(GetParameterTablePath(), app ? app->GetScp() : 0, entries);
  GetDocument()->SetEntries(std::move(entries));
  return loaded;
}
