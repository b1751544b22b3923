/*
 * Reads, writes and saves the two kinds of trace, real-time and historical, and joins them in one
 * container document. A load passes from the framework's open through Serialize to LoadTrace,
 * which fills either the current trace or the reference, as the reference-loading flag says; a
 * save builds the whole file in memory and then replaces the old one. The twin classes supply the
 * time scales, texts and messages. The container owns one sub-document and one view per type, both
 * indexed by the type, and forwards commands to the type shown. Sub-documents must exist before
 * views, because the view classes come from their templates.
 */
#include "traces/trace_docs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "link/files/file_kinds.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/htm_config.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNAMIC(CTraceFileDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CRtmDoc, CTraceFileDoc)
FW_IMPLEMENT_DYNCREATE(CHtmDoc, CTraceFileDoc)
FW_IMPLEMENT_DYNCREATE(CTraceDoc, fw::CDocument)

namespace {

// Sampling times and times per screen by code, in ms.
constexpr int kRtmSamplingMs[] = {1, 2, 5, 10, 20, 50, 100, 200};
// The position in each table is the code kept in the trace's configuration, so entries cannot be
// reordered without changing what stored codes mean. Real-time code 3, for example, is 10 ms
// sampling in one table and 1000 ms per screen in the other.
constexpr int kRtmTimeAxisMs[] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr double kHtmTimeAxisMs[] = {10, 20, 50, 62.5, 100, 125, 200, 250, 500, 1000, 2000, 5000, 10000, 20000};
constexpr int kRtmSamplingDefaultMs = 50;
// A time-axis code outside its table becomes the code of this time per screen.
constexpr int kTimeAxisDefaultMs = 1000;

template <typename T, std::size_t N>
bool InTable(int code, const T (&)[N]) {
  // Codes can come straight from a file, so negative values are refused as well as those past the
  // end.
  return code >= 0 && code < static_cast<int>(N);
}

template <typename T, std::size_t N>
std::int16_t CodeOf(const T (&table)[N], double ms) {
  // The comparison is exact, so the time must be one of the table's own values. For 1000 ms it
  // gives code 3 in the real-time table and 9 in the historical one; a time that is not found
  // gives 0.
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == ms) return static_cast<std::int16_t>(i);
  return 0;
}

constexpr int kViewSelectFirst = mqd9::ID_TRACE_VIEW_SELECT;

// The extension after the file name's last dot, without the dot.
std::string ExtensionOf(const char* path) {
  // A null path counts as an empty one, and an extension that is empty is passed on as it is
  // because there is no dot to cut off.
  const std::string_view ext = win::PathExtension(path ? path : "");
  return std::string(ext.empty() ? ext : ext.substr(1));
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::string LowerAscii(std::string text) {
  // Only A to Z change, independent of the locale, which is enough for the file extensions
  // compared here.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The file's last modification time with the format of text 12013.
std::string FileTimeText(const fw::CFile& file) {
  const auto written = file.GetLastWriteTime();
  // Each failure, be it a missing time, a failed conversion or a text that does not fit the
  // buffer, ends in an empty string rather than an error, so a load never stops over the time
  // stamp.
  if (!written) return {};
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(*written)));
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  const std::string format = fw::LoadString(mqd9::IDS_TRACE_TIME_STAMP_FORMAT);
  char text[128];
  return std::strftime(text, sizeof text, format.c_str(), &local) > 0 ? std::string(text) : std::string();
}

}  // namespace

// ---- The trace documents ------------------------------------------------------------------------

CTraceFileDoc::CTraceFileDoc(STrace_Data& trace, const Kind& kind) : trace_(trace), kind_(kind) {
  MapCommand(fw::ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

void CTraceFileDoc::Serialize(fw::CArchive& ar) {
  // The reference flag matters for loading only: storing writes the current trace even while the
  // flag is set.
  if (ar.IsLoading() && m_bRefLoading) LoadReferenceTrace(ar);
  else SerializeTrace(ar);
}

void CTraceFileDoc::LoadReferenceTrace(fw::CArchive& ar) { LoadTrace(ar, true); }

void CTraceFileDoc::SerializeTrace(fw::CArchive& ar) {
  if (ar.IsStoring()) StoreTrace(ar);
  else LoadTrace(ar, false);
}

bool CTraceFileDoc::OnOpenDocument(const char* path) {
  load_reported_ = false;
  // Tells which side this open is for. When it fails, only that side's header and record counts go
  // to 0, so a partly read trace counts as empty and the other side keeps its data.
  const bool reference = m_bRefLoading != 0;
  // The trace is read in a few large blocks, which a buffer of the file would
  // only split into more reads of the system and copy once more.
  if (OpenDocumentFile(path, fw::CFile::osNoBuffer)) return true;
  (reference ? trace_.refHeader : trace_.header).data_count = 0;
  (reference ? trace_.refRecord : trace_.record).count = 0;
  return false;
}

void CTraceFileDoc::ReportSaveLoadException(const char* path, std::exception_ptr error, bool saving, fw::UINT prompt) {
  // The flag is used up by one report: LoadTrace sets it when the user has already seen a message
  // for this failure, and the next failure is reported normally again.
  if (load_reported_) {
    load_reported_ = false;
    return;
  }
  fw::CDocument::ReportSaveLoadException(path, error, saving, prompt);
}

bool CTraceFileDoc::OnSaveDocument(const char* path) {
  // DoSave takes the name from here after the framework's save has returned, together with
  // m_nSaveKind, which is set below before anything is written.
  saved_path_ = path ? path : "";
  const std::string ext = ExtensionOf(path);
  // The extension is searched for the text in all upper or all lower case, so both csv and CSV
  // lead to the export.
  if (Contains(ext, "CSV") || Contains(ext, "csv")) {
    // An export: the trace is not saved by it, so it stays as modified as it was.
    m_nSaveKind = kSaveCsv;
    return ExportCsv(path) != 0;
  }
  if (Contains(ext, kind_.extension) || Contains(ext, LowerAscii(kind_.extension).c_str())) {
    m_nSaveKind = kind_.own_save_kind;
  } else {
    m_nSaveKind = kSaveOther;
    // A foreign extension only brings a message; the file is still written in the trace format
    // under the name the user gave.
    fw::AfxMessageBox(fw::LoadString(mqd9::IDS_SAVE_WRONG_EXTENSION).c_str(), fw::MB_OK);
  }
  return SaveAsTraceFile(path);
}

bool CTraceFileDoc::DoSave(const char* path, bool replace) {
  // The framework asks for a name when there is none; the name a trace file
  // was written under becomes the document's, an export's never does.
  if (!fw::CDocument::DoSave(path, false)) return false;
  // The framework was told not to change the name itself, so this is the only place where a save
  // renames the document. An export to CSV leaves the old name, and the next plain save goes to
  // the trace file again.
  if (replace && m_nSaveKind != kSaveCsv) SetPathName(saved_path_.c_str());
  return true;
}

// The framework's save through Serialize, into a temporary beside the file
// and then over it, so that a failed save leaves the previous file.
bool CTraceFileDoc::SaveAsTraceFile(const char* path) {
  // Room for the largest file this trace makes, so that the bytes are never moved.
  std::vector<fw::BYTE> room;
  const auto analog = trace_.record.count, digital = trace_.digitalData.count;  // copies: the records are packed
  // Which of the two counts decides the rows depends on the channels in use, so the larger one is
  // taken. The multiplication is done in size_t because 32 bits could overflow with a very large
  // count.
  room.reserve(sizeof(TRACE_FILE_HEADER) + std::size_t{std::max(analog, digital)} * 14 +
               4 + trace_.comment.size());
  fw::CMemFile bytes(std::move(room));
  bytes.SetFilePath(path ? path : "");
  try {
    // The archive lives only inside the try block, so it is closed and its buffer written out
    // before the bytes are taken below.
    fw::CArchive ar(&bytes, fw::CArchive::store);
    ar.m_pDocument = this;
    Serialize(ar);
  } catch (...) {
    ReportSaveLoadException(path, std::current_exception(), true, fw::AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  const auto& data = bytes.Data();
  if (!win::WriteFileAtomic(path ? path : "", std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))) {
    ReportSaveLoadException(path, std::make_exception_ptr(fw::CFileException(fw::CFileException::accessDenied, path ? path : "")),
                            true, fw::AFX_IDP_FAILED_TO_SAVE_DOC);
    return false;
  }
  // Reached only after the file has been replaced; a failed write leaves the document's modified
  // flag as it was.
  SetModifiedFlag(false);
  return true;
}

bool CTraceFileDoc::CanCloseFrame(fw::CFrameWnd* frame) {
  if (Running()) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_RUNNING_CANNOT_CLOSE);
    return false;
  }
  return fw::CDocument::CanCloseFrame(frame);
}

bool CTraceFileDoc::SaveModified() {
  // A sub-document asks the user only when its container asks it to.
  if (m_pTraceDoc && !m_pTraceDoc->InSaveCheck()) return true;
  if (Running()) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_RUNNING_CANNOT_CLOSE);
    return false;
  }
  // An empty trace has nothing to lose, so closing goes on without a question.
  if (trace_.header.data_count == 0) return true;
  // The framework asks by its modified flag, which is derived here from the trace itself:
  // completedRead is not 0 after a finished recording and goes back to 0 when the trace is stored
  // or a file is loaded in its place.
  SetModifiedFlag(trace_.completedRead != 0);
  return fw::CDocument::SaveModified();
}

std::string CTraceFileDoc::GetFrameTitle() {
  // The mark serves one call: the first title after an open is the document's own, and later calls
  // give the kind's fixed title. Calling this method therefore changes state.
  if (trace_.openedFromFile == 1) {
    trace_.openedFromFile = 0;
    return GetTitle();
  }
  return fw::LoadString(kind_.title_id);
}

bool CTraceFileDoc::MaySave() {
  // A running trace is refused first, because its counts still change; then both a count and the
  // data-present mark are required before any save dialog appears.
  if (Running()) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE);
    return false;
  }
  if (trace_.header.data_count == 0 || !m_bDataPresent) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_NO_DATA);
    return false;
  }
  return true;
}

namespace {
bool ShownPartConfirmed() {
  return fw::AfxMessageBox(fw::LoadString(mqd9::IDS_TRACE_SAVE_SHOWN_PART_ASK).c_str(),
                           fw::MB_OKCANCEL | fw::MB_ICONQUESTION) == fw::IDOK;
}
}  // namespace

void CTraceFileDoc::OnFileSave() {
  if (!MaySave()) return;
  // Only save range 1, which cuts the file to the visible screen, needs the confirmation, and here
  // only for a kind that asks before a plain save.
  if (AsksBeforeSave() && trace_.config.save_range == 1 && !ShownPartConfirmed()) return;
  if (GetPathName().empty()) {
    SaveWithoutPath();
    return;
  }
  // A copy of the name is passed on, since the save may set the document's path while the argument
  // is still in use.
  const std::string path = GetPathName();
  ShowSaveResult(DoSave(path.c_str(), true));
}

void CTraceFileDoc::OnFileSaveAs() {
  if (!MaySave()) return;
  // Unlike the plain save, this path asks about the shown part for both kinds. An empty name from
  // the file selection ends the command without saving.
  if (trace_.config.save_range == 1 && !ShownPartConfirmed()) return;
  const std::string name = srvUieSaveFileSel(this);
  if (!name.empty()) DoSave(name.c_str(), true);
}

std::uint32_t CTraceFileDoc::GetSaveCount(std::uint32_t* first_out, std::uint32_t* trigger_out) {
  const TRACE_CHANNEL_CONFIG& config = trace_.config;
  // With digital channels in use the digital record sets the number of samples, otherwise the
  // analog one does.
  const std::uint32_t in_memory = config.digital_count > 0 ? trace_.digitalData.count : trace_.record.count;
  m_nSamplesInMemory = in_memory;
  trace_.header.config.save_range = config.save_range;
  std::uint32_t first = 0, count = in_memory, trigger = trace_.header.trigger_index;
  // Cuts the rows to the visible screen. With 1000 samples in memory, 400 per screen and 700 as
  // the first shown, 300 rows are left, and a trigger at 750 is written as 50. A first sample at
  // or past 1000 gives 0 rows. The comparison with the first sample keeps the unsigned trigger
  // from wrapping.
  if (config.save_range == 1) {
    const std::uint32_t per_screen = PerScreen();
    first = FirstShown();
    // Only the written copy counts the trigger from the first row: the trace keeps its own.
    if (trace_.header.trigger_found && trigger >= first) trigger -= first;
    // The sum is formed in 64 bits because two 32-bit values could wrap and look as if the screen
    // fitted.
    if (static_cast<std::uint64_t>(first) + per_screen > in_memory) count = first >= in_memory ? 0 : in_memory - first;
    else count = per_screen;
  }
  if (first_out) *first_out = first;
  if (trigger_out) *trigger_out = trigger;
  return count;
}

void CTraceFileDoc::StoreTrace(fw::CArchive& ar) {
  std::string version;
  srvPrd_Version_Rd(version);
  // Entered before the configuration is copied, so that the copy written to the file carries the
  // version too.
  PrdSetText(trace_.config.version, version);
  TRACE_CHANNEL_CONFIG working = trace_.config;
  // The file holds just the chosen rows, so its own configuration says full range and a reader
  // does not cut it a second time.
  working.save_range = 0;
  std::uint32_t first = 0, trigger = 0;
  // Must run while the trace's configuration still has the requested range; the assignment of the
  // working copy further down resets it to 0.
  const std::uint32_t count = GetSaveCount(&first, &trigger);
  trace_.header.data_count = count;
  trace_.header.config = working;
  // The shifted trigger index goes into a separate header copy, so the trace in memory keeps its
  // index relative to its own first sample.
  TRACE_FILE_HEADER written = trace_.header;
  written.trigger_index = trigger;
  TraceFile_WriteHeader(ar, written);
  TraceFile_WriteRows(ar, working, trace_.record, first, count);
  trace_.config = working;
  trace_.header.config = working;
  // A real-time file always has its bank words, which its reader expects: a
  // trace without a bank buffer has no gaps.
  if (kind_.realtime) TraceFile_WriteBankWords(ar, trace_.bankBuffer, kTrgRealTimeCapacity, first, count);
  TraceFile_WriteComment(ar, trace_.comment);
  // Marks the trace as stored, so SaveModified has no reason to ask about it again.
  trace_.completedRead = 0;
}

void CTraceFileDoc::FreeTraceArea(bool reference) {
  STrgTrace_Data& record = reference ? trace_.refRecord : trace_.record;
  // The engine needs the array pointers to release them; the record is zeroed afterwards, so that
  // no pointer to freed memory and no old count remains.
  TrgEngine().FreeArrays(&record);
  std::memset(static_cast<void*>(&record), 0, sizeof record);
}

bool CTraceFileDoc::AllocTraceArea(bool reference, const TRACE_FILE_HEADER& header) {
  STrgTrace_Data& record = reference ? trace_.refRecord : trace_.record;
  // Only the arrays stay: the record's other fields start again.
  std::int16_t* arrays[kTrgChannels];
  // The pointers are saved across the clearing because the engine may keep arrays that are already
  // there instead of getting new ones.
  for (int c = 0; c < kTrgChannels; ++c) arrays[c] = TrgArray(&record, c);
  std::memset(static_cast<void*>(&record), 0, sizeof record);
  for (int c = 0; c < kTrgChannels; ++c) record.data[c] = arrays[c];
  const CTrgAcs::Table table = kind_.realtime ? (reference ? CTrgAcs::kRealTimeRef : CTrgAcs::kRealTime)
                                              : (reference ? CTrgAcs::kHistoricalRef : CTrgAcs::kHistorical);
  if (!TrgEngine().KeepOrGetArea(table, 1, &record)) {
    ReportNoMemory(false);
    FreeTraceArea(reference);
    return false;
  }
  PrdSetText(record.name, reference ? kind_.ref_record_name : kind_.record_name);
  const std::uint32_t count = header.data_count;
  record.count = count;
  record.start = 0;
  // Position of the last sample: 1000 samples give 999. An empty trace gives 0, since subtracting
  // 1 from an unsigned 0 would wrap.
  record.write = count > 0 ? count - 1 : 0;
  record.capacity = kind_.capacity;
  record.state = kTrgStateDone;
  if (kind_.realtime) {
    // Only real-time traces have bank words. If their buffer cannot be had, the sample arrays just
    // obtained are released too, so the record is never left half set up.
    if (!TrgEngine().KeepOrNewBankBuffer(reference)) {
      ReportNoMemory(true);
      FreeTraceArea(reference);
      return false;
    }
    (reference ? trace_.refBankBuffer : trace_.bankBuffer) = reference ? getRefBankBuff() : getBankBuff();
  }
  return true;
}

void CTraceFileDoc::LoadTrace(fw::CArchive& ar, bool reference) {
  // The read buffer is created on the first load and then reused by this document. Its contents
  // start undefined, as each read fills it before use.
  if (!load_buffer_) load_buffer_.reset(new std::int16_t[TraceFileInput::kBufferWords]);
  TraceFileInput in(ar, load_buffer_.get());
  TRACE_FILE_HEADER header;
  try {
    // The header goes into a local first, so a header that cannot be read leaves the stored one
    // untouched while the record is released and the error passed on.
    TraceFile_ReadHeader(in, header, kind_.capacity);
  } catch (...) {
    FreeTraceArea(reference);
    throw;
  }
  if (reference) {
    trace_.refHeader = header;
    trace_.refConfig = header.config;
  } else {
    trace_.header = header;
    // Loading a current trace also makes the file's settings the active set-up, both as the edited
    // and as the applied configuration. A reference changes neither.
    trace_.ShowParams(header.params);
    trace_.config = header.config;
    trace_.appliedConfig = header.config;
    setWaveInfForPrintMcnType(kind_.engine_kind, PrdGetText(header.amp_type).c_str());
  }
  if (!AllocTraceArea(reference, header)) {
    // The open fails with the count 0, after the kind's own message (if any).
    load_reported_ = kind_.realtime;
    throw fw::CArchiveException(fw::CArchiveException::genericException, ar.GetFile()->GetFilePath());
  }
  STrgTrace_Data& record = reference ? trace_.refRecord : trace_.record;
  std::uint16_t* bank = reference ? trace_.refBankBuffer : trace_.bankBuffer;
  const std::uint32_t count = header.data_count;
  try {
    // An error in the rows or bank words releases the record before the exception goes on, so no
    // partly filled arrays remain for a display to read.
    TraceFile_ReadRows(in, header, record);
    if (kind_.realtime) {
      // The bank buffer outlives a failed load: it is cleared past the
      // file's count first, so that the engine knows of all the flags a
      // file cut inside them leaves.
      TrgEngine().ZeroBankRoom(reference, count);
      TraceFile_ReadBankWords(in, count, bank, kTrgRealTimeCapacity);
    }
  } catch (...) {
    FreeTraceArea(reference);
    throw;
  }
  // What the file has no samples for reads 0, as in new arrays; of kept ones
  // the engine clears only what an earlier load left there.
  std::uint32_t held[kTrgChannels];
  TraceFile_HeldSamples(header, held);
  TrgEngine().ZeroRoom(&record, held);
  // Only the current trace has a comment, so a reference load ends its reading before that part of
  // the file.
  if (!reference) trace_.comment = TraceFile_ReadComment(in);

  const TRACE_CHANNEL_CONFIG& config = reference ? trace_.refConfig : trace_.config;
  // The digital records are worked out from the loaded sample arrays, so this must follow the
  // reading and the clearing of the unused room. Both targets start from zero to drop what an
  // earlier trace left.
  if (config.digital_count > 0) {
    STrgDigital_Data& data = reference ? trace_.refDigitalData : trace_.digitalData;
    STrgDigital_Data& glitch = reference ? trace_.refDigitalGlitch : trace_.digitalGlitch;
    std::memset(static_cast<void*>(&data), 0, sizeof data);
    std::memset(static_cast<void*>(&glitch), 0, sizeof glitch);
    if (reference) TrgDigitalRefMemSeparation(&record, kTrgChannels, &data, &glitch);
    else TrgDigitalMemSeparation(&record, kTrgChannels, &data, &glitch);
  }
  // A historical reference leaves the mark alone, because it belongs to the current trace.
  if (!reference || kind_.realtime) trace_.completedRead = 0;
  SetPrintInfo(*ar.GetFile(), header, config);
  if (!reference) {
    trace_.savedSelection[0] = 1;
    trace_.savedSelection[1] = 1;
    trace_.savedSelection[2] = 0;
  }
}

void CTraceFileDoc::SetPrintInfo(const fw::CFile& file, const TRACE_FILE_HEADER& header,
                                 const TRACE_CHANNEL_CONFIG& edges) {
  // Only the edge codes come from the configuration passed in. The time texts and the trigger
  // details are read from the current trace's configuration, also when the file is being loaded as
  // the reference.
  const int kind = kind_.engine_kind;
  setWaveInfForPrintMcnType(kind, PrdGetText(header.amp_type).c_str());
  setWaveInfForPrintTimeStamp(kind, FileTimeText(file).c_str());
  setWaveInfForPrintFileName(kind, std::string(win::PathFileName(file.GetFilePath())).c_str());
  std::int16_t codes[kTraceChannelRows];
  for (int i = 0; i < kTraceChannelRows; ++i) codes[i] = edges.edge[i];
  setWaveInfForPrintGraph(kind, PrintTimeText(GetTimeAxisMs(), false).c_str(), PrintTimeText(GetSamplingMs(), true).c_str(),
                          codes);
  SetPrintTriggerInfo();
}

void CTraceFileDoc::SetPrintTriggerInfo() {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  const std::string unit = PrdGetText(c.print_trigger_unit);
  for (int i = 0; i < kTraceChannelRows; ++i) {
    // A level and a value are printed only for analog rows with their trigger flag set. With 4
    // analog channels, row index 5 is a digital one and gets 0 for both, whatever its flag says.
    const bool analog_trigger = i < c.analog_count && i < kTraceAnalogMax && c.trigger_flag[i] != 0;
    setWaveInfForPrintTrgInf(kind_.engine_kind, i, c.kind[i], c.trigger_flag[i], c.edge[i],
                             analog_trigger ? c.trigger_level[i] : 0, analog_trigger ? c.print_trigger_value : 0,
                             unit.c_str());
  }
}

// ---- The twins -------------------------------------------------------------------------------

CRtmDoc::CRtmDoc()
    : CTraceFileDoc(gRtmTrace, {true, kTrgKindRealTime, "V9R", 1, mqd9::IDS_GRP_REALTIME_TRACE, "R2", "R1",
                                kTrgRealTimeCapacity}) {}

double CRtmDoc::GetSamplingMs() {
  const int code = Trace().config.sampling_code;
  // A code outside the table reads as 50 ms, and the configuration keeps the code as it was.
  return InTable(code, kRtmSamplingMs) ? kRtmSamplingMs[code] : kRtmSamplingDefaultMs;
}

double CRtmDoc::GetTimeAxisMs() {
  // Taken by reference on purpose: a code outside the table is replaced in the configuration
  // itself, by code 3 for 1000 ms, so later readers of the code agree with the time returned here.
  std::int16_t& code = Trace().config.time_axis_code;
  if (!InTable(code, kRtmTimeAxisMs)) code = CodeOf(kRtmTimeAxisMs, kTimeAxisDefaultMs);
  return kRtmTimeAxisMs[code];
}

std::string CRtmDoc::PrintTimeText(double ms, bool) {
  char text[32];
  // Real-time values are whole milliseconds, so the cast loses nothing and 1000 becomes 1000[ms].
  char* end = std::to_chars(text, text + sizeof text, static_cast<int>(ms)).ptr;
  return std::string(text, end) + "[ms]";
}

std::uint32_t CRtmDoc::PerScreen() {
  // With 1000 ms per screen and 50 ms sampling this gives 20 samples. The divisor cannot be 0,
  // since the table starts at 1 and the default is 50.
  return static_cast<std::uint32_t>(static_cast<int>(GetTimeAxisMs()) / static_cast<int>(GetSamplingMs()));
}

std::uint32_t CRtmDoc::FirstShown() {
  // The display start is a time in ms and is turned into a sample index: 5000 at 50 ms sampling is
  // sample 100.
  return Trace().header.display_start / static_cast<std::uint32_t>(GetSamplingMs());
}

void CRtmDoc::SaveWithoutPath() {
  // The name chosen here is used at once; an empty one leaves the trace unsaved and silent.
  const std::string name = srvUieSaveFileSel(this);
  if (!name.empty()) DoSave(name.c_str(), true);
}

void CRtmDoc::ShowSaveResult(bool saved) {
  if (saved) srvUieMsgBoxId(mqd9::IDS_SAVE_DONE, fw::MB_OK | fw::MB_ICONINFORMATION);
  else srvUieWarnBoxId(mqd9::IDS_SAVE_FAILED);
}

void CRtmDoc::ReportNoMemory(bool bank_buffer) {
  srvUieWarnBoxId(bank_buffer ? mqd9::IDS_TRACE_BANK_BUFFER_FAILED : mqd9::IDS_TRACE_MEMORY_FAILED);
}

CHtmDoc::CHtmDoc()
    : CTraceFileDoc(gHtmTrace, {false, kTrgKindHistorical, "V9H", 2, mqd9::IDS_GRP_HISTORICAL_TRACE, "S1", "S1",
                                kTrgHistoricalCapacity}) {}

double CHtmDoc::GetSamplingMs() { return HtmSamplingMs(Trace().config.sampling_code); }

double CHtmDoc::GetTimeAxisMs() {
  std::int16_t& code = Trace().config.time_axis_code;
  // The same repair as in the real-time twin, but 1000 ms is code 9 in this table.
  if (!InTable(code, kHtmTimeAxisMs)) code = CodeOf(kHtmTimeAxisMs, kTimeAxisDefaultMs);
  return kHtmTimeAxisMs[code];
}

std::string CHtmDoc::PrintTimeText(double ms, bool sampling) {
  // As "%.3f" and "%.1f" write them.
  char text[352];
  char* end = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, sampling ? 3 : 1).ptr;
  return std::string(text, end) + "[ms]";
}

std::uint32_t CHtmDoc::PerScreen() {
  // The screen time is cut to whole milliseconds before the division, so 62.5 counts as 62, while
  // the sampling time keeps its fraction. 100 ms at 0.5 ms sampling gives 200 samples.
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(GetTimeAxisMs()) / GetSamplingMs());
}

std::uint32_t CHtmDoc::FirstShown() { return static_cast<std::uint32_t>(Trace().header.display_start / GetSamplingMs()); }

void CHtmDoc::ShowSaveResult(bool saved) { srvUieMsgBoxId(saved ? mqd9::IDS_SAVE_DONE : mqd9::IDS_SAVE_FAILED, fw::MB_OK); }

// ---- The container ---------------------------------------------------------------------------

namespace {
// Indexed by the trace type, as are the sub-documents and the views, so the order here must match
// the type values.
const char* const kChildExtensions[2] = {".V9R", ".V9H"};
bool ValidType(int type) { return type == TRACE_TYPE_REALTIME || type == TRACE_TYPE_HISTORICAL; }
}  // namespace

CTraceDoc::CTraceDoc() {
  MapCommand(fw::ID_FILE_SAVE, [this] { OnSaveCommand(false); });
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { OnSaveCommand(true); });
  // The view selectors post 32936 + the view, or 32936 with the view in the high word.
  MapCommandRange(kViewSelectFirst, kViewSelectFirst + 1, [this](fw::UINT id) {
    int type = static_cast<int>(id) - kViewSelectFirst;
    // The plain first id is ambiguous, so the message being handled decides. Id 32937 gives type 1
    // directly; 32936 with 1 in the high word gives 1 as well, and with 0 there it stays 0. A
    // message with a window handle in lParam comes from a control, whose high word is a
    // notification code and not a view.
    if (const fw::MSG* m = fw::GetCurrentMessage(); type == 0 && m && m->message == fw::WM_COMMAND &&
                                                     fw::LOWORD(m->wParam) == kViewSelectFirst && m->lParam == 0)
      type = fw::HIWORD(m->wParam);
    SetTraceType(type);
  });
}

CTraceDoc::~CTraceDoc() {
  // Each slot and the child's link back are cleared before the child closes, so nothing run by the
  // close can reach this container while it is being destroyed. Turning automatic deletion on lets
  // the close delete the child, which CreateChildDoc had prevented.
  for (CTraceFileDoc*& doc : docs_) {
    if (!doc) continue;
    CTraceFileDoc* child = doc;
    doc = nullptr;
    child->m_pTraceDoc = nullptr;
    child->m_bAutoDelete = true;
    child->OnCloseDocument();
  }
}

bool CTraceDoc::GetTraceTypeFromPath(const char* path, TRACE_TYPE& type) {
  if (!path) return false;
  for (int t : {TRACE_TYPE_REALTIME, TRACE_TYPE_HISTORICAL})
    if (win::PathHasExtension(path, kChildExtensions[t])) {
      type = static_cast<TRACE_TYPE>(t);
      return true;
    }
  return false;
}

bool CTraceDoc::GetTraceTypeFromPath(const char* path, int* index) {
  TRACE_TYPE type;
  if (!GetTraceTypeFromPath(path, type)) return false;
  if (index) *index = type;
  return true;
}

CTraceFileDoc* CTraceDoc::GetChildDoc(int type) const { return ValidType(type) ? docs_[type] : nullptr; }

std::string CTraceDoc::GetFrameTitle() {
  // The sub-document's title method clears its opened-from-file mark, so a call here uses up that
  // one-time title as well.
  if (CTraceFileDoc* doc = GetChildDoc(m_nTraceType)) return doc->GetFrameTitle();
  return GetTitle();
}

bool CTraceDoc::CreateChildDoc(int type) {
  // The type is used as an index without a check, so callers must pass a valid one. A sub-document
  // that already exists is kept, which makes repeated calls harmless.
  CTraceFileDoc* doc = docs_[type];
  if (!doc) {
    fw::CDocTemplate* t = srvUieDocTemplate(kChildExtensions[type]);
    fw::CDocument* made = t ? t->CreateNewDocument() : nullptr;
    // A template that makes another class of document counts as a failure, and the object is
    // deleted here because nobody else has taken it yet.
    doc = dynamic_cast<CTraceFileDoc*>(made);
    if (!doc) {
      delete made;
      return false;
    }
    doc->SetTitle(GetTitle().c_str());
    docs_[type] = doc;
  }
  // Closing the views never deletes the sub-documents: the container does.
  doc->m_bAutoDelete = false;
  doc->m_pTraceDoc = this;
  return true;
}

// A type's view is the view of its sub-document's template, where the
// application registered the two trace views.
const fw::CRuntimeClass* CTraceDoc::ViewClass(int type) const {
  // Without its sub-document a type has no view class, so CreateChildDocs has to run before
  // CreateViews.
  const CTraceFileDoc* doc = GetChildDoc(type);
  const fw::CDocTemplate* t = doc ? doc->GetDocTemplate() : nullptr;
  return t ? t->m_pViewClass : nullptr;
}

bool CTraceDoc::IsViewOf(const fw::CView* view, int type) const {
  const fw::CRuntimeClass* view_class = ViewClass(type);
  return view_class && view->IsKindOf(view_class);
}

bool CTraceDoc::CreateChildDocs() { return CreateChildDoc(TRACE_TYPE_REALTIME) && CreateChildDoc(TRACE_TYPE_HISTORICAL); }

bool CTraceDoc::CreateViews() {
  if (GetViews().size() >= 2) return true;
  fw::CView* first = GetFirstView();
  fw::CFrameWnd* frame = first ? first->GetParentFrame() : nullptr;
  if (!frame) return false;
  // Starts at the number of views already present, normally the one the frame made, and adds the
  // rest in type order, since SetTraceType uses the type as an index into the view list.
  for (std::size_t index = GetViews().size(); index <= 1; ++index) {
    const fw::CRuntimeClass* view_class = ViewClass(static_cast<int>(index));
    fw::CObject* made = view_class ? view_class->CreateObject() : nullptr;
    auto* view = dynamic_cast<fw::CView*>(made);
    if (!view) {
      delete made;
      return false;
    }
    fw::CCreateContext context;
    context.m_pNewViewClass = view_class;
    context.m_pCurrentDoc = this;
    // A failed Create may already have destroyed the view object. The token tells whether it still
    // exists, so it is deleted here only when it does and has no window.
    const auto alive = view->LifeToken();
    // The id follows from the number of views already there, so with one view the new one gets the
    // first pane id plus 1 and does not take the shown view's place in the layout.
    const auto id = static_cast<fw::UINT>(fw::AFX_IDW_PANE_FIRST + GetViews().size());
    if (!view->Create(nullptr, "", fw::WS_CHILD | fw::WS_VISIBLE | fw::WS_BORDER, fw::CRect(), frame, id, &context)) {
      if (*alive && !view->m_hWnd) delete view;
      return false;
    }
    // New views stay hidden until SetTraceType swaps one of them in.
    view->ShowWindow(fw::SW_HIDE);
  }
  return true;
}

bool CTraceDoc::OnNewDocument() {
  return fw::CDocument::OnNewDocument() && CreateChildDocs() && CreateViews();
}

bool CTraceDoc::OnOpenDocument(const char* path) {
  child_reported_ = false;
  // The framework's open runs Serialize, which makes and fills only the sub-document of the file's
  // type; the next step adds the other one, empty, and then the views.
  return fw::CDocument::OnOpenDocument(path) && CreateChildDocs() && CreateViews();
}

void CTraceDoc::Serialize(fw::CArchive& ar) {
  // The container has no data of its own, so storing writes nothing. On loading, the archive is
  // used only for its path, and the sub-document opens the file again by itself.
  if (!ar.IsLoading() || !ar.GetFile()) return;
  const std::string path = ar.GetFile()->GetFilePath();
  TRACE_TYPE type;
  // A file with an unknown extension loads nothing and is not an error here.
  if (!GetTraceTypeFromPath(path.c_str(), type)) return;
  if (!CreateChildDoc(type)) throw fw::CArchiveException(fw::CArchiveException::genericException, path);
  if (!docs_[type]->OnOpenDocument(path.c_str())) {
    // The sub-document has told the user why.
    child_reported_ = true;
    throw fw::CArchiveException(fw::CArchiveException::genericException, path);
  }
}

void CTraceDoc::ReportSaveLoadException(const char* path, std::exception_ptr error, bool saving, fw::UINT prompt) {
  if (child_reported_) {
    child_reported_ = false;
    return;
  }
  fw::CDocument::ReportSaveLoadException(path, error, saving, prompt);
}

bool CTraceDoc::SaveModified() {
  m_nClosing = 1;
  // The sub-documents are asked in type order, and the first refusal stops the close. The closing
  // mark is lowered on both ways out, so it is raised only while they are being asked.
  for (CTraceFileDoc* doc : docs_)
    if (doc && !doc->SaveModified()) {
      m_nClosing = 0;
      return false;
    }
  m_nClosing = 0;
  return true;
}

bool CTraceDoc::IsModified() {
  // The container's own modified flag plays no part; it counts as modified when a sub-document is.
  for (CTraceFileDoc* doc : docs_)
    if (doc && doc->IsModified()) return true;
  return false;
}

bool CTraceDoc::DoSave(const char*, bool) {
  // The arguments are ignored: a null path lets each sub-document save under its own name. A
  // failure ends the loop, but what was saved before it stays saved.
  for (CTraceFileDoc* doc : docs_)
    if (doc && !doc->DoSave(nullptr, true)) return false;
  return true;
}

bool CTraceDoc::DoFileSave() {
  for (CTraceFileDoc* doc : docs_)
    if (doc && !doc->DoFileSave()) return false;
  return true;
}

void CTraceDoc::SetPathName(const char* path, bool add_to_mru) {
  // The sub-document takes the path without adding it to the recent files, because the container's
  // own call below decides that once for both.
  if (CTraceFileDoc* doc = GetChildDoc(m_nTraceType)) doc->SetPathName(path, false);
  fw::CDocument::SetPathName(path, add_to_mru);
}

void CTraceDoc::OnSaveCommand(bool save_as) {
  CTraceFileDoc* doc = GetChildDoc(m_nTraceType);
  if (!doc) return;
  if (save_as) doc->OnFileSaveAs();
  else doc->OnFileSave();
  // The save may have renamed the sub-document, so the container takes over its title afterwards.
  SetTitle(doc->GetTitle().c_str());
}

bool CTraceDoc::SetTraceType(int type) {
  if (!ValidType(type)) return false;
  // The trace frame: from the active child frame on, the first whose active
  // view is one of this document's trace views.
  fw::CFrameWnd* frame = nullptr;
  auto* main = dynamic_cast<fw::CMDIFrameWnd*>(fw::AfxGetMainWnd());
  auto is_trace_frame = [this](fw::CFrameWnd* f) {
    fw::CView* v = f ? f->GetActiveView() : nullptr;
    return v && v->GetDocument() == this && (IsViewOf(v, TRACE_TYPE_REALTIME) || IsViewOf(v, TRACE_TYPE_HISTORICAL));
  };
  if (main) {
    std::vector<fw::CMDIChildWnd*> frames = main->GetChildFrames();
    fw::CMDIChildWnd* active = main->MDIGetActive();
    auto at = std::find(frames.begin(), frames.end(), active);
    // Moves the active frame to the front and keeps the cyclic order: frames A, B, C with B active
    // are searched as B, C, A.
    if (at != frames.end()) std::rotate(frames.begin(), at, frames.end());
    for (fw::CMDIChildWnd* f : frames)
      if (is_trace_frame(f)) {
        frame = f;
        break;
      }
  } else if (GetFirstView() && is_trace_frame(GetFirstView()->GetParentFrame())) {
    frame = GetFirstView()->GetParentFrame();
  }
  // A type whose view has not been created yet is refused before anything has changed.
  if (!frame || static_cast<std::size_t>(type) >= GetViews().size()) return false;

  fw::CView* wanted = GetViews()[static_cast<std::size_t>(type)];
  fw::CView* shown = frame->GetActiveView();
  if (wanted != shown) {
    // The shown view holds the pane's id, which the frame's layout sizes.
    const int shown_id = shown->GetDlgCtrlID();
    shown->SetDlgCtrlID(wanted->GetDlgCtrlID());
    wanted->SetDlgCtrlID(shown_id);
    shown->ShowWindow(fw::SW_HIDE);
    wanted->ShowWindow(fw::SW_SHOW);
    frame->SetActiveView(wanted);
    frame->RecalcLayout();
  }
  // Must be set before the frame title is asked for, because GetFrameTitle picks the sub-document
  // by this type.
  m_nTraceType = type;
  if (CTraceFileDoc* doc = docs_[type]) SetTitle(doc->GetTitle().c_str());
  frame->SetWindowText(GetFrameTitle().c_str());
  if (auto* child = dynamic_cast<fw::CMDIChildWnd*>(frame); child && main && main->MDIGetActive() != child)
    child->MDIActivate();
  return true;
}
