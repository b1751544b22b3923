#pragma once
// The servo analysis window's view (form 361): the run settings of a
// measurement and its start/stop button, the measured frequency response as a
// Bode plot (gain and phase over four decades from 1 Hz) with one cursor and
// its read-out, the write-back of the cursor frequency, a notch depth or width
// into the amplifier's notch and anti-resonance parameters, the plot's colours
// ([SANAColor] of the settings file) and the one printed page.
//
// A measurement (the start/stop button) runs on a worker thread of the view:
// the 17 requests of its script switch the amplifier offline and to servo on,
// excite it three times and read 1024 samples of two signals after each, then
// switch it servo off and back online; the analysis (analysis/sana_calc.h)
// turns the samples into the result of the store (analysis/sana_result.h). A
// second press, Esc, closing the window or the program asks it to stop; every
// ending, a dropped link too, sends servo off and online before it ends.
//
// Threads: the view runs on the user-interface thread. The worker reads and
// writes only the store's run state and its own sample table itself; every
// control, the progress, the graph and the store's result and settings it
// changes through fw::CallOnUiThread, in the order of the script. The
// user-interface thread never waits for the worker without handling those
// calls (StopMeasurement).
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/sana_calc.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/view.h"
#include "platform/win/worker.h"
#include "trace/grp_mtq1.h"
#include "trace/spectrum_graph.h"
#include "trace/trace_line_color_dlg.h"
#include "uikit/small_controls.h"

class CSanaDoc;
namespace fw {
class CColorDialog;
}  // namespace fw

// The colours and styles of the Bode plot: the keys of [SANAColor].
// channel[0] is CH1, the gain; channel[1] CH2, the phase.
struct SanaDisplayColors : SpectrumColors {
  // What the settings file holds, its defaults for missing keys.
  static SanaDisplayColors Read();
  // The values of "all colours back to their defaults".
  static SanaDisplayColors Reset();
  void Write() const;
};

// The point index under mouse x of a plot that runs from `left` to `right`
// pixels, with `previous` the x of the call before (updated, never below 0)
// and `points` the store's nPoints: the index, and the edge zone (0 none, 1
// left, 2 right) and whether x lies inside the plot.
struct SanaMousePoint {
  int index = 0;
  int zone = 0;
  bool inside = false;
};
SanaMousePoint SanaPixelToPoint(int x, int left, int right, int points, int& previous);

// The message codes of the script's answer checks (0: the answer is good).
constexpr int kSanaCheckAlarm = 11236, kSanaCheckOffline = 11231, kSanaCheckSequence = 11232,
              kSanaCheckSetting = 11233, kSanaCheckStroke = 11234;
// The excitation torques of the three runs for torque t: t, 2t/3, t/3.
int SanaRunTorque(int torque, int run);

class CSanaView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CSanaView)
 public:
  // The start/stop button's bitmaps; the progress bar's range.
  static constexpr int kProgressMax = 169;
  // The waits for block 0 of a run, 10 ms each, before the run ends as a data error.
  static constexpr int kReadyWaits = 1000;

  CSanaView();
  ~CSanaView() override;

  CSanaDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  void OnDraw(fw::CDC* dc) override;
  bool OnPreparePrinting(fw::CPrintInfo* info) override;
  void OnPrint(fw::CDC* dc, fw::CPrintInfo* info) override;

  // The start/stop button (2287): starts a measurement, or asks a running one to stop.
  void OnStartStop();
  // Asks a running measurement to stop and waits until it has ended (servo
  // off and online sent), handling the worker's calls meanwhile.
  void StopMeasurement();
  bool Measuring() const;
  // The graph forgets the store's arrays (before the store lets them go).
  void ReleaseGraphData();

  // The worker's body: the script, the analysis and the end (returns 1).
  static int MeasureThreadProc(CSanaView* view);

  // The point under mouse x on the graph.
  SanaMousePoint PixelToPoint(int x);
  // Moves the cursor to point `index` (clamped to 0 .. limit - 1).
  void MoveCursor(int index);

  // Sample table of the last measurement (the worker's while it runs).
  SSanaSamples m_samples;

  std::int32_t m_nTorque = 50, m_nStroke = 3, m_nDepth = 0, m_nWidth = 0;
  std::string m_strFrequency, m_strGain, m_strPhase;
  CGrpMtq1 m_Graph;
  fw::CScrollBar m_sbCursor;
  fw::CProgressCtrl m_prgRun;
  fw::CSpinButtonCtrl m_spnTorque, m_spnStroke, m_spnDepth, m_spnWidth;
  CColorStatic m_stSample1, m_stSample2;
  fw::CComboBox m_cmbChannel;
  fw::CButton m_btnStartStop;
  fw::CBitmap m_bmpStart, m_bmpStop;
  bool m_bDragging = false;
  fw::CColorDialog* m_pColorDlg = nullptr;
  CTraceLineColorDlg* m_pLineDlg = nullptr;

  static SanaDisplayColors& Colors();

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  // ---- Set-up and display (the user-interface thread)
  void SetUpGraphStyle();
  void SetUpGraphData();
  // What the style buttons work on.
  SpectrumLooks Looks();
  void UpdateReadout();
  void FitFrame();
  // The form grows with its window beyond the template's size: the graph and
  // its cursor bar take the room, the panel on the right keeps to the right
  // edge and the rows under the graph to its bottom; a smaller window
  // scrolls. `form_` is the form's own size, `laid_out_` the size laid out.
  void LayoutToView();
  void EnableRunSettings(bool on);
  void EnableParamGroup(bool on);
  void ShowStartBitmap(bool start);
  void Redraw();

  // ---- The measurement (the worker)
  // The run settings as the press left them.
  struct RunSettings {
    int mode = 0, notch = 0, torque = 0, stroke = 0;
  };
  class Measurement;  // the run's steps (sana_measure.cpp)
  void RunMeasurement();
  // On the user-interface thread, at the end of a run that was neither
  // stopped nor aborted: the analysed response (none when the analysis
  // failed), the status, the printout's information of the run.
  void TakeResult(const SanaResponse* response, const RunSettings& set);
  // The response into the store whole (on this thread, where the graph reads it), then onto the graph.
  void StoreResponse(const SanaResponse& response);
  void SetStatus(const std::string& text);
  // `param_group`: enable the parameter-setting group when a result exists.
  void EndMeasurement(bool reset_progress, bool param_group);

  // ---- Handlers
  void OnTorqueChange();
  void OnStrokeChange();
  // A typed value outside low .. high goes back to the nearer end, in the
  // edit, its spin and `value`.
  void ClampEdit(int edit_id, fw::CSpinButtonCtrl& spin, std::int32_t& value, int low, int high);
  void OnSpinDelta(int edit_id, int low, int high, fw::NMHDR* hdr, fw::LRESULT* result);
  void OnSetFrequency();
  void OnSetDepth();
  void OnSetWidth();
  void WriteBack(int parameter, double value, std::uint32_t format);
  bool CheckAmplifier();
  bool CheckAutoNotch();
  bool WriteParameter(int parameter, const std::uint8_t* value6);
  void OnLineStyle();
  void OnCursorStyle();
  void OnBackColor();
  void OnGridStyle();
  void OnColorReset();
  void OnMouseDown(fw::DispArgs& args);
  void OnMouseMove(fw::DispArgs& args);
  void OnMouseUp(fw::DispArgs& args);

  win::WorkerThread worker_;
  fw::CSize form_;
  fw::CSize laid_out_;
  int previous_x_ = 0;     // PixelToPoint's previous x
  int last_move_x_ = -1;   // the mouse-move handler's last x
  bool first_update_ = true;
};
