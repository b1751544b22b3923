/*
 * Ties the servo analysis window's document to the one result store of the process. Opening reads
 * a file through Serialize into the store and then fills the print information from the settings
 * found; saving goes the other way, as the file layout or as CSV text. The store is shared with
 * the views, so each path that releases it calls LetGoOfStore first. Two marks tell of unsaved
 * data, the store's bModified and the document's own flag, and SaveModified brings them together
 * before the closing question.
 */
#include "analysis/sana_doc.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "analysis/sana_result.h"
#include "analysis/sana_view.h"
#include "link/files/text_files.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "trace/spectrum_doc.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CSanaDoc, fw::CDocument)

namespace {

// The time stamp field of the print information holds at most 22 characters.
constexpr std::size_t kSanaTimeStampMax = 22;

// A file's last modification time with the format of text 12013.
std::string SanaFileTimeText(const char* path) {
  // An empty string comes back when the time cannot be read, converted or formatted, so the print
  // information then shows no time stamp.
  const auto written = win::LastWriteTime(path ? path : "");
  if (!written) return {};
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(*written)));
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char text[128];
  if (std::strftime(text, sizeof text, LoadString(mqd9::IDS_TRACE_TIME_STAMP_FORMAT).c_str(), &local) == 0) return {};
  const std::string s = text;
  // Code page 932 has two-byte characters; a plain cut at 22 bytes could leave half of one at the
  // end.
  return s.substr(0, win::Cp932SafePrefix(s, kSanaTimeStampMax));
}

}  // namespace

CSanaDoc::CSanaDoc() {
  MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

std::string CSanaDoc::GetTitle() const { return LoadString(mqd9::IDS_GRP_SERVO_ANALYSIS); }

void CSanaDoc::LetGoOfStore() {
  for (CView* v : GetViews())
    if (auto* view = dynamic_cast<CSanaView*>(v)) {
      // The measurement is stopped before the same view gives up its graph data, so no run is
      // still going when the caller releases the arrays.
      view->StopMeasurement();
      view->ReleaseGraphData();
    }
}

bool CSanaDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  // Until it is kept in a file the document goes by the window's title, which
  // the closing question names too (not the template's inner name).
  SetTitle(GetTitle().c_str());
  // The previous document's close released the store; the new one starts without a result.
  SSanaResult_Data& s = SanaResult();
  LetGoOfStore();
  SanaResult_Release(s);
  SanaResult_Allocate(s);
  return true;
}

bool CSanaDoc::OnOpenDocument(const char* path) {
  LetGoOfStore();
  SanaResult_Release(SanaResult());
  // The base call below runs Serialize, which fills read_ again. Clearing it first keeps the
  // previous file's settings out of the print information. The old result is gone by now, so a
  // failed open does not bring it back.
  read_ = SanaFileSettings{};
  if (!CDocument::OnOpenDocument(path)) return false;
  SetPrintInfoFromFile(path);
  return true;
}

void CSanaDoc::OnCloseDocument() {
  // Comes before the base class's close, while the views can still be reached through GetViews.
  LetGoOfStore();
  SanaResult_Release(SanaResult());
  CDocument::OnCloseDocument();
}

bool CSanaDoc::SaveModified() {
  // A window or the program that closes stops a measurement first (servo off
  // and online sent); the question then knows whether it left a new result.
  for (CView* v : GetViews())
    if (auto* view = dynamic_cast<CSanaView*>(v)) view->StopMeasurement();
  const SSanaResult_Data& s = SanaResult();
  if (s.nPoints == 0) return true;
  // The base class asks by the document's flag, while a result is marked as new in the store;
  // without this copy the question would go by an outdated flag.
  SetModifiedFlag(s.bModified != 0);
  return CDocument::SaveModified();
}

void CSanaDoc::Serialize(CArchive& ar) {
  SSanaResult_Data& s = SanaResult();
  if (ar.IsStoring()) {
    const std::string bytes = SanaFileBytes(s);
    ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    s.bModified = 0;
    return;
  }
  // The whole layout first: a short file raises end-of-file and leaves no result behind.
  std::string bytes(kSanaFileSize, '\0');
  // Reads into a local buffer, so an exception here leaves the store untouched.
  ar.ReadExact(bytes.data(), static_cast<UINT>(bytes.size()));
  SanaFileContent content;
  SanaFileParse(bytes, content);
  s.nPoints = kSanaEntries;
  if (!SanaResult_Allocate(s)) throw CArchiveException(CArchiveException::genericException, GetPathName());
  // The file holds only the points, while the store's arrays have unused entries around them:
  // point 0 goes to entry 7 and point 478 to entry 485.
  for (int i = 0; i < kSanaPoints; ++i) {
    s.pdFreq[kSanaFirstPoint + i] = content.freq[static_cast<std::size_t>(i)];
    s.pdGain[kSanaFirstPoint + i] = content.gain[static_cast<std::size_t>(i)];
    s.pdPhase[kSanaFirstPoint + i] = content.phase[static_cast<std::size_t>(i)];
  }
  // read_ is kept beside the store's copies because it also records which settings were really
  // taken from the file, and SetPrintInfoFromFile needs that after the read.
  read_ = SanaFileTakeSettings(content.raw_settings);
  s.nMode = read_.mode;
  s.nTorque = read_.torque;
  s.nStroke = read_.stroke;
  s.nNotch = read_.notch;
  s.nReserved = read_.reserved;
  s.bModified = 0;
}

// Works on what the last Serialize left in read_, so it must follow a successful read. A setting
// that was not taken leaves its print field as it was; the time stamp and file name are set in
// either case. For mode and notch the value 1 picks the one text and every other value the other.
void CSanaDoc::SetPrintInfoFromFile(const char* path) {
  if (read_.mode_taken)
    setWaveInfForPrintModeName(kTrgPrintServoAnalysis,
                               LoadString(read_.mode == 1 ? mqd9::IDS_SANA_MODE_UP_DOWN : mqd9::IDS_SANA_MODE_NORMAL).c_str());
  if (read_.torque_taken) setWaveInfForPrintTorque(kTrgPrintServoAnalysis, std::to_string(read_.torque).c_str());
  if (read_.stroke_taken) setWaveInfForPrintKyoyou(kTrgPrintServoAnalysis, std::to_string(read_.stroke).c_str());
  if (read_.notch_taken)
    setWaveInfForPrintNocchi(kTrgPrintServoAnalysis,
                             LoadString(read_.notch == 1 ? mqd9::IDS_SANA_NOTCH_ON : mqd9::IDS_SANA_NOTCH_OFF).c_str());
  setWaveInfForPrintTimeStamp(kTrgPrintServoAnalysis, SanaFileTimeText(path).c_str());
  setWaveInfForPrintFileName(kTrgPrintServoAnalysis, std::string(win::PathFileName(path ? path : "")).c_str());
}

bool CSanaDoc::OnSaveDocument(const char* path) {
  // The lambda holds the bare path pointer, which is valid only during this call.
  return SpectrumSaveDocument(*this, path, "V9B", "v9b", [this, path] { return ExportCsv(path); });
}

bool CSanaDoc::ExportCsv(const char* path) {
  if (!PrdTextFile_WriteCrLf(path ? path : "", SanaCsvText(SanaResult()))) {
    srvUieWarnBox(LoadString(mqd9::IDS_SAVE_CREATE_FAILED).c_str());
    return false;
  }
  // The CSV text is written without Serialize, which clears the store's mark for the other format,
  // so both marks are cleared here, and only once the file has been written.
  SanaResult().bModified = 0;
  SetModifiedFlag(false);
  return true;
}

void CSanaDoc::Save(bool ask) {
  if (SanaResult().nPoints == 0) {
    srvUieMsgBoxId(mqd9::IDS_SANA_NO_DATA, MB_OK);
    return;
  }
  std::string path = ask ? std::string() : GetPathName();
  // A plain save of a document that already has a path skips the file selection; one without a
  // path asks just like saving under a new name. Cancelling the selection ends without a message
  // and leaves the marks as they are.
  if (path.empty()) path = srvUieSaveFileSel(this);
  if (path.empty()) return;
  const bool saved = DoSave(path.c_str(), true);
  srvUieMsgBoxId(saved ? mqd9::IDS_SAVE_DONE : mqd9::IDS_SAVE_FAILED, MB_OK | MB_ICONINFORMATION);
}

void CSanaDoc::OnFileSave() { Save(false); }
void CSanaDoc::OnFileSaveAs() { Save(true); }
