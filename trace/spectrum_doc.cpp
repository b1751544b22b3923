/*
 * Picks the form of a save by the file name's extension: CSV goes to the caller's export, anything
 * else through the document's own Serialize. The native form is built whole in memory before the
 * disk is touched, so an exception while serializing leaves the old file alone. On the CSV path
 * the modified flag is left to the export.
 */
#include "trace/spectrum_doc.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/archive.h"
#include "platform/fw/doc.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

// The extension of a path's file name from its last dot, "" without one.
std::string SpectrumExtension(const char* path) {
  const std::string_view name = win::PathFileName(path ? path : "");
  // The last dot counts, so "a.csv.dat" gives ".dat"; cutting the folders off first keeps a dot in
  // a folder name out.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool SpectrumContains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

bool SpectrumSaveDocument(CDocument& doc, const char* path, const char* own_upper, const char* own_lower,
                          const std::function<bool()>& export_csv) {
  const std::string ext = SpectrumExtension(path);
  if (SpectrumContains(ext, "CSV") || SpectrumContains(ext, "csv")) return export_csv();
  // Warns but does not stop: the save goes on under the name as given.
  if (!SpectrumContains(ext, own_upper) && !SpectrumContains(ext, own_lower))
    srvUieMsgBoxId(mqd9::IDS_SAVE_WRONG_EXTENSION, MB_OK | MB_ICONEXCLAMATION);
  CMemFile memory;
  try {
    // The archive ends with the try block, before its bytes are read from memory.
    CArchive ar(&memory, CArchive::store);
    ar.m_pDocument = &doc;
    doc.Serialize(ar);
  } catch (...) {
    doc.ReportSaveLoadException(path, std::current_exception(), true, AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  const std::vector<BYTE>& data = memory.Data();
  if (!win::WriteFileAtomic(path ? path : "", std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
    doc.ReportSaveLoadException(path, nullptr, true, AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  doc.SetModifiedFlag(false);
  return true;
}
