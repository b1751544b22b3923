#pragma once
// The FFT of a trace stretch: the FFT pages fill a CFftJob through its
// setters, call Run once and delete it. Run closes the open FFT windows,
// converts the raw samples of the range to doubles in the result store's
// arrays, runs the calculation on a worker thread (FftThreadProc) behind the
// progress dialog CFftprogress, and on success fills the store and opens a new
// FFT document, which takes the result over.
//
// Threads: the job and the dialog run on the user-interface thread; the worker
// writes only into the arrays of the result the job holds and clears the
// running flag as its last step. The job touches the arrays again only after
// the flag is down; after a cancel it waits for that before it frees them.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "trace/engine/fft_calc.h"

// The source words of the file header.
constexpr int kFftSourceHistorical = 0;
constexpr int kFftSourceRealTime = 1;

// Whether an FFT worker runs: raised by the job before the thread starts and
// lowered by the thread as its last step.
bool FftThreadRunning();

// The worker: reads the window kind (FFT_Window of [Motiq], default 0), runs
// the calculation on the block (a tagFFTCALC; its result says whether it was
// done), lowers the running flag and returns 0.
unsigned FftThreadProc(void* param);

class CFftJob {
 public:
  CFftJob();

  void SetStartIndex(int index);   // negative becomes 0
  void SetEndIndex(int index);     // exclusive; negative becomes 0
  void SetFftSize(int size);       // negative becomes 0
  void SetSamplingTime(float ms);
  void SetName1(const char* text);  // at most 39 characters; null is the empty text
  void SetName2(const char* text);
  void SetScaleText1(const char* text);  // at most 31 characters
  void SetScaleText2(const char* text);
  void SetScale1(float scale);
  void SetScale2(float scale);
  void SetOffset1(float db);
  void SetOffset2(float db);
  void SetFormat1(std::uint16_t format);
  void SetFormat2(std::uint16_t format);
  void SetRangeLow1(float value);
  void SetRangeLow2(float value);
  void SetRangeHigh1(float value);
  void SetRangeHigh2(float value);
  void SetSigned1(int flag);       // 0 unsigned, 1 signed 16-bit; other: the channel stays zero
  void SetSigned2(int flag);
  void SetGapFlags(const std::uint16_t* flags);  // non-zero marks a gap sample; null: none
  void SetSamples1(const std::uint16_t* samples);  // null: channel not used
  void SetSamples2(const std::uint16_t* samples);

  // Runs the FFT of the range; `source` is 1 from the real-time trace window
  // and 0 from the historical one. The effect is a new FFT document or
  // nothing. A modified FFT window is offered for saving first; Cancel there
  // runs nothing.
  void Run(int source);

  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t fft_size = 0;
  float sampling_time = 0;
  char name1[40] = {}, name2[40] = {};
  char scale_text1[32] = {}, scale_text2[32] = {};
  float scale1 = 0, scale2 = 0;
  float offset1 = 0, offset2 = 0;
  std::uint16_t format1 = 0, format2 = 0;
  float range_low1 = 0, range_low2 = 0, range_high1 = 0, range_high2 = 0;
  std::int32_t signed1 = 0, signed2 = 0;
  const std::uint16_t* gap_flags = nullptr;
  const std::uint16_t* samples1 = nullptr;
  const std::uint16_t* samples2 = nullptr;
  double* result1 = nullptr;
  double* result2 = nullptr;
  std::int32_t half_size = 0;
  tagFFTCALC calc{};
};

// The progress of a calculation: a tick a second fills the bar (30 at most);
// the first tick after the worker has ended fills it, the next one closes the
// dialog with OK. Cancel ends it at once.
class CFftprogress : public fw::CDialog {
 public:
  explicit CFftprogress(fw::CWnd* parent = nullptr);
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnCancel() override;
  void OnOK() override {}  // Enter must not end it

  fw::CProgressCtrl m_Progress;
  int m_nTicks = 0;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
};
