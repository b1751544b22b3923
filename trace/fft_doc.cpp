/*
 * Holds one FFT result as a document and loads, saves and exports it. The result is shared with
 * the FFT store: a new document shows what the store has, and opening a file clears the store
 * first and then reads into its result. Both save commands refuse an empty result and go through
 * DoSave, and OnSaveDocument supplies ExportCsv as the way to write CSV. m_pResult is used without
 * null checks, so it must point to a result at all times.
 */
#include "trace/fft_doc.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "link/files/file_kinds.h"
#include "link/files/text_files.h"
#include "link/texts/module_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "trace/spectrum_doc.h"
#include "uikit/uie_settings.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CFftDoc, fw::CDocument)

namespace {

// The text of `id` when it carries exactly one conversion `conversion` with
// the length modifier `length` ("" for none), else `fallback`: a language
// module's text goes to printf only when it takes the argument given.
std::string FormatOf(int id, char conversion, std::string_view length, const char* fallback) {
  const std::string text = LoadString(id);
  return PrdFormatCarriesOne(text, conversion, length) ? text : fallback;
}

}  // namespace

// Starts with an empty result of its own, so the document is usable before it is tied to the
// store.
CFftDoc::CFftDoc() : m_pResult(std::make_shared<FftResult>()) {
  MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

std::string CFftDoc::GetTitle() const { return LoadString(mqd9::IDS_FFT_TITLE); }

void CFftDoc::SetComment(const std::string& text) {
  if (m_pResult->comment == text) return;
  m_pResult->comment = text;
  SetModifiedFlag(true);
}

bool CFftDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  // The run's result, which this document now shows.
  m_pResult = FftStoreShared();
  // 0 marks a result taken from a run, 1 one read from a file.
  m_nFromFile = 0;
  return true;
}

bool CFftDoc::OnOpenDocument(const char* path) {
  FftDataClear();
  // Taken before the base class opens the file, so that Serialize fills the result the store also
  // holds.
  m_pResult = FftStoreShared();
  if (!CDocument::OnOpenDocument(path)) return false;
  m_nFromFile = 1;
  return true;
}

void CFftDoc::OnCloseDocument() {
  // The store forgets the result only when it is this document's.
  const bool stored = m_pResult == FftStoreShared();
  // The comparison has to come before this line, which gives the document a result of its own that
  // no longer matches the store's.
  m_pResult = std::make_shared<FftResult>();
  if (stored) FftDataClear();
  CDocument::OnCloseDocument();
}

void CFftDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    std::string tag;
    srvPrd_Version_Rd(tag);
    // The stamp changes the result, so it must precede the conversion to bytes.
    FftFileStamp(*m_pResult, tag);
    const std::string bytes = FftFileBytes(*m_pResult);
    ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return;
  }
  std::string bytes;
  char chunk[65536];
  for (UINT got; (got = ar.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  // A damaged file opens nothing: the result stays as it was (empty).
  if (!FftFileRead(bytes, *m_pResult))
    throw CArchiveException(CArchiveException::badSchema, ar.GetFile() ? ar.GetFile()->GetFilePath() : "");
}

bool CFftDoc::OnSaveDocument(const char* path) {
  return SpectrumSaveDocument(*this, path, "V9F", "v9f", [this, path] { return ExportCsv(path) != 0; });
}

// Offers the present path and returns true only for a confirmed, non-empty one. `path` is
// overwritten either way, so use it only on true.
bool CFftDoc::AskPath(std::string& path) {
  CWinApp* app = AfxGetApp();
  path = GetPathName();
  return app && app->DoPromptFileName(path, 0, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, false, GetDocTemplate()) &&
         !path.empty();
}

void CFftDoc::OnFileSave() {
  if (m_pResult->header.point_count == 0) {
    srvUieMsgBoxId(mqd9::IDS_FFT_NO_DATA, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A document without a path asks for one, as Save As does, and shows no message of its own
  // afterwards; only a save to a known path reports its outcome here.
  if (GetPathName().empty()) {
    std::string path;
    if (AskPath(path)) DoSave(path.c_str());
    return;
  }
  const bool saved = DoSave(GetPathName().c_str());
  srvUieMsgBoxId(saved ? mqd9::IDS_SAVE_DONE : mqd9::IDS_SAVE_FAILED,
                 MB_OK | (saved ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

void CFftDoc::OnFileSaveAs() {
  if (m_pResult->header.point_count == 0) {
    srvUieMsgBoxId(mqd9::IDS_FFT_NO_DATA, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string path;
  if (AskPath(path)) DoSave(path.c_str());
}

// Builds the whole text in memory before the file is written. Columns appear only for channels
// marked present, and the heading lines and data rows must test ch1 and ch2 in the same order to
// stay aligned. Returns 1 on success, 0 after a message.
int CFftDoc::ExportCsv(const char* path) {
  const FftResult& r = *m_pResult;
  const FFT_FILE_HEADER& h = r.header;
  const bool ch1 = r.info.present1 == 1, ch2 = r.info.present2 == 1;
  std::string tag;
  srvPrd_Version_Rd(tag);
  const std::int32_t points = r.area.point_count;
  const std::int32_t below = FftBinsBelow1Hz(h.df, points);

  std::string t;
  // With a sampling time of 0.1 this gives 1000 / 0.2 = 5000.
  t += PrdFormat(FormatOf(mqd9::IDS_FFT_CSV_NYQUIST, 'f', "", "%f\n").c_str(), 1000.0 / (h.sampling_time * 2.0));
  t += PrdFormat(FormatOf(mqd9::IDS_FFT_CSV_WINDOW, 'd', "", "%d\n").c_str(), srvUieIniIntGet("Motiq", "FFT_Window", 0));
  t += PrdFormat(FormatOf(mqd9::IDS_CSV_VERSION, 's', "", "%s\n").c_str(), tag.c_str());
  t += "\n";
  t += LoadString(mqd9::IDS_CSV_DATA_PART);
  // The test keeps a negative difference from turning into a huge unsigned count. The cast matches
  // the %lu conversion.
  t += PrdFormat(FormatOf(mqd9::IDS_CSV_DATA_COUNT, 'u', "l", "%lu\n").c_str(),
              static_cast<unsigned long>(points > below ? points - below : 0));
  const std::string channel = FormatOf(mqd9::IDS_CSV_CHANNEL, 'd', "", ",%d");
  t += LoadString(mqd9::IDS_CSV_WAVE_KIND);
  if (ch1) t += PrdFormat(channel.c_str(), 1);
  if (ch2) t += PrdFormat(channel.c_str(), 2);
  t += "\n";
  t += LoadString(mqd9::IDS_CSV_WAVE_NAME);
  if (ch1) t += "," + FftText(r.info.name1);
  if (ch2) t += "," + FftText(r.info.name2);
  t += "\n[Hz]";
  if (ch1) t += ",[dB]";
  if (ch2) t += ",[dB]";
  t += "\n";
  // A scale of 0 (no scale text) adds nothing rather than minus infinity.
  const double gain1 = h.scale1 != 0 ? 20.0 * std::log10(h.scale1) : 0.0;
  // The values are in dB, so a scale factor becomes a sum: a scale of 10 adds 20 dB, one of 0.5
  // takes off about 6.
  const double gain2 = h.scale2 != 0 ? 20.0 * std::log10(h.scale2) : 0.0;
  for (std::int32_t i = 0; i < points; ++i) {
    const float f = static_cast<float>(i) * h.df;
    // Skips the bins below 1 Hz: with a df of 0.5, bins 0 and 1 go, and 400 points give 398 rows.
    // Written as a negation so that a NaN frequency is skipped too.
    if (!(f >= 1.0f)) continue;
    t += PrdFormat("%f", static_cast<double>(f));
    // A channel marked present but without data still gets its column, holding gain plus offset.
    if (ch1) t += PrdFormat(",%e", gain1 + h.offset1 + (r.area.data1 ? r.area.data1[i] : 0.0));
    if (ch2) t += PrdFormat(",%e", gain2 + h.offset2 + (r.area.data2 ? r.area.data2[i] : 0.0));
    t += "\n";
  }
  t += "\n";
  t += LoadString(mqd9::IDS_FFT_CSV_COMMENT);
  // The comment holds CR LF pairs as its edit gives them; the writer adds the
  // CR to every line feed, so each pair goes in as a line feed alone.
  for (std::size_t i = 0; i < r.comment.size(); ++i)
    if (!(r.comment[i] == '\r' && i + 1 < r.comment.size() && r.comment[i + 1] == '\n')) t += r.comment[i];
  t += "\n";
  if (!PrdTextFile_WriteCrLf(path ? path : "", t)) {
    srvUieMsgBoxId(mqd9::IDS_SAVE_CREATE_FAILED, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return 1;
}
