#pragma once
// The FFT window's view (form 101): the one or two dB spectra of its
// document's result in the graph, on a logarithmic frequency axis from 1 Hz.
// The user chooses how many decades a screen shows and scrolls through them
// (the bar below the graph), places the cursor with the bar above it or with
// the mouse and reads the values under it, sets dB per division and the
// position of each curve, fits the Y axis, sets the line styles of curves,
// grid and cursor and the background, copies the window's picture, edits the
// comment and saves under a new name.
//
// Mode, dB per division and positions go straight into the result's working
// channel information, so a save keeps them. Colours and styles are shared by
// every FFT view and kept in the settings file ([FftColor]).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/view.h"
#include "trace/engine/fft_store.h"
#include "trace/grp_mtq1.h"
#include "trace/spectrum_graph.h"
#include "trace/trace_line_color_dlg.h"
#include "uikit/small_controls.h"

class CFftDoc;

// The colours and styles of the FFT graphs: 16 keys of [FftColor].
struct FftDisplayColors : SpectrumColors {
  // What the settings file holds, its defaults for missing keys.
  static FftDisplayColors Read();
  // The values of "all colours back to their defaults".
  static FftDisplayColors Reset();
  // Writes all 16 keys.
  void Write() const;
};

// The frequency-axis modes 0..4 (the display range's items "1", "1.3", "2",
// "4", "8"): decades one screen shows and the decade bar's last position.
constexpr int kFftModes = 5;
double FftModeDecades(int mode);
int FftModeScrollMax(int mode);
// The exponent the graph's window starts at for decade position `p`; the
// three-decade window's second step starts at 1.0, as the graph stops it at
// the fourth decade.
double FftWindowStartExponent(int mode, int p);

// Where a mouse x on the graph falls: the cursor-bar position of the bin and
// the zone (0 inside the plot, 1 at its left edge, 2 at its right edge).
struct FftMouseBin {
  int bin = 0;
  int zone = 0;
  bool inside = false;
};

class CFftView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CFftView)
 public:
  CFftView();
  ~CFftView() override;

  CFftDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnSize(fw::UINT type, int cx, int cy) override;

  // The bin under mouse x on the graph (updates the remembered previous x).
  FftMouseBin MouseToBin(int x);
  // The first bin of the shown decade window.
  int WindowFirstBin() const;

  // The process-wide colours and styles and the previous mouse x.
  static FftDisplayColors& Colors();
  static int& PreviousMouseX();

  std::string m_strName1, m_strName2;
  std::string m_strValue1, m_strValue2, m_strFrequency;
  fw::CComboBox m_cmbDiv1, m_cmbDiv2, m_cmbRange, m_cmbChannel;
  fw::CSpinButtonCtrl m_spnPos1, m_spnPos2;
  CGrpMtq1 m_Graph;
  fw::CScrollBar m_sbDecade, m_sbCursor;
  CColorStatic m_stSample1, m_stSample2;
  std::int32_t m_nFirstUpdate = 0;
  bool m_bDragging = false;
  fw::CColorDialog* m_pColorDlg = nullptr;
  CTraceLineColorDlg* m_pLineDlg = nullptr;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  FftResult& Result() const;
  void FirstUpdate();
  void SetUpGraph();
  void ApplyColors();
  // What the style buttons work on.
  SpectrumLooks Looks();
  void ReadBack();
  void Readouts();
  void ShowTexts();
  void PlaceWindow();
  void ResetDecadeBar();

  void OnRangeChanged();
  void OnDivChanged(int channel);
  void OnPositionDelta(int channel, fw::NMHDR* hdr, fw::LRESULT* result);
  void OnChannelStyle();
  void OnGridStyle();
  void OnCursorStyle();
  void OnBackColor();
  void OnColorReset();
  void OnCopy();
  void OnComment();
  void OnFitY();
  void OnSave();
  void OnMouseDown(fw::DispArgs& args);
  void OnMouseMove(fw::DispArgs& args);
  void OnMouseUp(fw::DispArgs& args);

  void ScrollCursor(fw::UINT code, int pos);
  void ScrollDecade(fw::UINT code, int pos);
  void Redraw(int changed);
  void ScrollGraph();
  int Mode() const;

  // The form laid out over the view once the graph is placed: the graph and
  // its bars take what the view has beyond the form, the panel on the right
  // and the row under the graph move with them; a view smaller than the form
  // scrolls. `form_` is the form's own size, `laid_out_` the size laid out.
  void LayoutToView();
  fw::CSize form_;
  fw::CSize laid_out_;

  // The result the graph draws by address, kept while the graph holds them.
  std::shared_ptr<FftResult> shown_;
};
