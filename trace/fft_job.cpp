/*
 * Turns a stretch of one or two raw trace channels into a spectrum and opens it as a document. The
 * setters only collect values; Run checks them, refills the shared result store, hands the calc
 * block to FftThreadProc on a worker thread and waits behind CFftprogress. The dialog learns of
 * the worker's end solely through g_fft_running, while success is read from calc.result after the
 * join. Once the store is allocated, Run either clears it again or ends in the new document.
 */
#include "trace/fft_job.h"

#include <thread>

#include "platform/fw/app.h"
#include "platform/fw/backend.h"
#include "platform/fw/ddx.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/fft_store.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

std::atomic<bool> g_fft_running{false};

constexpr UINT_PTR kTickTimer = 0;
constexpr int kTicksToClose = 30;

void CopyText(char* field, std::size_t size, const char* text) { FftSetText(field, size, text ? text : ""); }

fw::CDocTemplate* FftTemplate() {
  CWinApp* app = AfxGetApp();
  if (!app) return nullptr;
  // Templates are told apart by their file extension, compared without case in code page 932.
  // Null, for no application or no match, makes Run return before it closes or clears anything.
  for (CDocTemplate* t : app->GetDocTemplates())
    if (win::Cp932EqualsNoCase(t->GetDocString(CDocTemplate::filterExt), ".V9F")) return t;
  return nullptr;
}

// Raw 16-bit samples of the range as doubles: gap samples and channels of an
// unknown signedness stay 0.
void Convert(double* out, const std::uint16_t* samples, int is_signed, const std::uint16_t* gaps, int start, int end) {
  if (is_signed != 0 && is_signed != 1) return;
  // The first sample of the range lands at index 0 and entries past the range are not touched: 100
  // to 612 with an FFT size of 1024 fills 0 to 511 and leaves 512 to 1023 alone.
  for (int i = start; i < end; ++i) {
    if (gaps && gaps[i] != 0) continue;
    out[i - start] = is_signed ? static_cast<double>(static_cast<std::int16_t>(samples[i])) : samples[i];
  }
}

}  // namespace

bool FftThreadRunning() { return g_fft_running.load(); }

unsigned FftThreadProc(void* param) {
  auto* calc = static_cast<tagFFTCALC*>(param);
  const int kind = srvUieIniIntGet("Motiq", "FFT_Window", 0);
  // The result must be stored before the flag drops, since the dialog may close as soon as it sees
  // the flag down. The block is a member of the job, which joins this thread before Run returns.
  calc->result = FftCalculate(*calc, kind) ? 1 : 0;
  g_fft_running.store(false);
  return 0;
}

CFftJob::CFftJob() = default;

void CFftJob::SetStartIndex(int index) { start = index < 0 ? 0 : index; }
void CFftJob::SetEndIndex(int index) { end = index < 0 ? 0 : index; }
void CFftJob::SetFftSize(int size) { fft_size = size < 0 ? 0 : size; }
void CFftJob::SetSamplingTime(float ms) { sampling_time = ms; }
void CFftJob::SetName1(const char* text) { CopyText(name1, sizeof name1, text); }
void CFftJob::SetName2(const char* text) { CopyText(name2, sizeof name2, text); }
void CFftJob::SetScaleText1(const char* text) { CopyText(scale_text1, sizeof scale_text1, text); }
void CFftJob::SetScaleText2(const char* text) { CopyText(scale_text2, sizeof scale_text2, text); }
void CFftJob::SetScale1(float scale) { scale1 = scale; }
void CFftJob::SetScale2(float scale) { scale2 = scale; }
void CFftJob::SetOffset1(float db) { offset1 = db; }
void CFftJob::SetOffset2(float db) { offset2 = db; }
void CFftJob::SetFormat1(std::uint16_t format) { format1 = format; }
void CFftJob::SetFormat2(std::uint16_t format) { format2 = format; }
void CFftJob::SetRangeLow1(float value) { range_low1 = value; }
void CFftJob::SetRangeLow2(float value) { range_low2 = value; }
void CFftJob::SetRangeHigh1(float value) { range_high1 = value; }
void CFftJob::SetRangeHigh2(float value) { range_high2 = value; }
void CFftJob::SetSigned1(int flag) { signed1 = flag; }
void CFftJob::SetSigned2(int flag) { signed2 = flag; }
// Only the pointers are kept, so the gap flags and samples must stay valid until Run has converted
// them.
void CFftJob::SetGapFlags(const std::uint16_t* flags) { gap_flags = flags; }
void CFftJob::SetSamples1(const std::uint16_t* samples) { samples1 = samples; }
void CFftJob::SetSamples2(const std::uint16_t* samples) { samples2 = samples; }

void CFftJob::Run(int source) {
  // The arrays hold N values: a range longer than N, or a size the transform
  // cannot take, would write past them.
  const int n = end - start;
  // An empty range passes with n = 0. The last test lets only powers of two through: 1024 & 1023
  // is 0, while 1000 & 999 is 992. The limit of 16384 also keeps N and n within their 16-bit
  // fields.
  if (n < 0 || n > fft_size || fft_size < 2 || fft_size > 16384 || (fft_size & (fft_size - 1)) != 0) return;
  CDocTemplate* tmpl = FftTemplate();
  if (!tmpl) return;
  // There is one FFT result at a time. A window whose comment was edited is
  // offered for saving; Cancel there runs nothing.
  if (!tmpl->SaveAllModified()) return;
  tmpl->CloseAllDocuments(false);

  FftDataClear();
  const std::size_t bytes = static_cast<std::size_t>(fft_size) * sizeof(double);
  // A channel without samples asks for 0 bytes; from here on the array pointers, not the sample
  // pointers, tell whether a channel takes part.
  if (!FftDataAlloc(samples1 ? bytes : 0, samples2 ? bytes : 0)) {
    FftDataClear();
    return;
  }
  // Held while the worker writes, whatever else clears the store meanwhile.
  const std::shared_ptr<FftResult> held = FftStoreShared();
  result1 = held->area.data1;
  result2 = held->area.data2;
  if (result1) Convert(result1, samples1, signed1, gap_flags, start, end);
  if (result2) Convert(result2, samples2, signed2, gap_flags, start, end);

  calc = tagFFTCALC{};
  calc.N = static_cast<std::uint16_t>(fft_size);
  calc.n = static_cast<std::uint16_t>(n);
  calc.buffer1 = result1;
  calc.buffer2 = result2;
  calc.sampling_time = static_cast<double>(sampling_time / 1000.0f);

  // Raised before the start, so the dialog never misses the worker's end.
  g_fft_running.store(true);
  std::thread worker;
  try {
    worker = std::thread(FftThreadProc, &calc);
  } catch (const std::system_error&) {
    // Starting a thread can throw. Without this, FftThreadRunning would go on reporting a worker
    // that does not exist.
    g_fft_running.store(false);
    FftDataClear();
    return;
  }
  CFftprogress progress;
  const int answer = progress.DoModal();
  // After OK the worker has ended; after Cancel it ends soon, the calculation
  // being bounded.
  worker.join();
  if (answer != IDOK || calc.result != 1) {
    // A cancelled or failed calculation opens nothing.
    FftDataClear();
    return;
  }

  // A transform of N values gives N/2 + 1 points, both ends counted: 1024 gives 513, indexes 0 to
  // 512.
  half_size = fft_size / 2;
  FftResult& r = *held;
  FFT_CHANNEL_INFO& info = r.info;
  info = FFT_CHANNEL_INFO{};
  if (result1) {
    info.present1 = 1;
    FftSetText(info.name1, name1);
    FftSetText(info.scale_text1, scale_text1);
    info.range_low1 = range_low1;
    info.range_high1 = range_high1;
    info.position1 = 1;
    info.db_per_div1 = 10;
    info.line1 = 2;
  }
  if (result2) {
    info.present2 = 1;
    FftSetText(info.name2, name2);
    FftSetText(info.scale_text2, scale_text2);
    info.range_low2 = range_low2;
    info.range_high2 = range_high2;
    info.position2 = 2;
    info.db_per_div2 = 10;
    info.line2 = 2;
  }
  info.mode = 0;
  FFT_FILE_HEADER& h = r.header;
  h.format = 1;
  h.source = static_cast<std::uint16_t>(source);
  h.point_count = static_cast<std::uint32_t>(half_size + 1);
  h.sampling_time = sampling_time;
  // Half the sampling frequency spread over half_size steps: 1 ms and 1024 values give 1000 * 0.5
  // / 512, about 0.977 Hz a bin.
  h.df = (1000.0f / sampling_time) * 0.5f / static_cast<float>(half_size);
  h.scale1 = scale1;
  h.scale2 = scale2;
  h.offset1 = offset1;
  h.offset2 = offset2;
  h.format1 = format1;
  h.format2 = format2;
  h.info = info;
  FftSetText(r.area.name, "FFT");
  r.area.capacity = kFftAreaCapacity;
  r.area.point_count = half_size + 1;
  r.area.first = 0;
  r.area.last = half_size;
  tmpl->OpenDocumentFile(nullptr, true);
}

// ---- CFftprogress ------------------------------------------------------------

CFftprogress::CFftprogress(CWnd* parent) : CDialog(mqd9::IDD_FFT_PROGRESS, parent) {}

void CFftprogress::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_FFT_PROGRESS_BAR, m_Progress);
}

bool CFftprogress::OnInitDialog() {
  CDialog::OnInitDialog();
  GetBackend().SetCursor(IDC_WAIT);
  m_Progress.SetRange(0, kTicksToClose);
  m_nTicks = 0;
  SetTimer(kTickTimer, 1000);
  return true;
}

void CFftprogress::OnTimer(UINT_PTR id) {
  if (id != kTickTimer) {
    CDialog::OnTimer(id);
    return;
  }
  ++m_nTicks;
  m_Progress.SetPos(m_nTicks < kTicksToClose ? m_nTicks : kTicksToClose);
  // A worker that ends after 2.5 s is noticed at tick 3, which sets the count to 30; tick 4 makes
  // it 31 and closes. If the worker is still running at tick 30 the bar stays full, and the first
  // tick after its end closes at once.
  if (m_nTicks >= kTicksToClose && !FftThreadRunning()) {
    KillTimer(kTickTimer);
    GetBackend().SetCursor(IDC_ARROW);
    EndDialog(IDOK);
    return;
  }
  if (!FftThreadRunning()) {
    m_nTicks = kTicksToClose;
    m_Progress.SetPos(kTicksToClose);
  }
}

// Cancel only leaves the dialog; the worker is not told to stop, and Run waits for it before
// clearing the arrays.
void CFftprogress::OnCancel() {
  KillTimer(kTickTimer);
  GetBackend().SetCursor(IDC_ARROW);
  EndDialog(IDCANCEL);
}
