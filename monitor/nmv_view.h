#pragma once
// The no-move diagnosis window: a document without data (CDgnNmvDoc, template
// ".NMV") and its form view (CDgnNmvView, form 462). The user picks the
// operation that does not start and presses 診断START/STOP; from then on a
// one-second window timer polls the amplifier every third tick (the system
// condition once a run, then the monitor, alarm, signal, bus status and
// positioning answers), hands them to the decoders (monitor/nmv_diagnosis.h),
// rebuilds the advice after a good poll, and makes the suspect texts and
// wires blink every tick. The user's stop leaves the suspects highlighted
// steadily; any failure shows its text, stops the diagnosis and leaves the
// last values on the form without highlighting.
//
// While it runs the diagnosis holds bit kCommNoMoveDiagnosis of
// gwCommActivity and lock bit 0x40 of the station dialogs; the stop path
// gives both back, also when the window closes while it runs.
//
// Threads: user-interface thread only; every poll holds the window for the
// duration of its reads.
#include <array>
#include <string>

#include "monitor/nmv_diagnosis.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "trace/engine/trace_exports.h"
#include "uikit/frames.h"

class CDgnNmvDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CDgnNmvDoc)
 public:
  CDgnNmvDoc();
  // Nothing is read or written: a file of the kind opens an empty window.
  void Serialize(fw::CArchive&) override {}
  // The window's title, loaded once for the process.
  static std::string GetTitle();
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CDgnNmvView : public fw::CFormView, public CDgnNmvDiagnosis {
  FW_DECLARE_DYNCREATE(CDgnNmvView)
 public:
  CDgnNmvView();
  ~CDgnNmvView() override;

  void OnInitialUpdate() override;
  void OnUpdate(fw::CView*, fw::LPARAM, fw::CObject*) override {}
  void OnTimer(fw::UINT_PTR id) override;
  fw::CBrush* OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) override;
  void OnDestroy() override;

  // Command 2132: starts a stopped diagnosis, stops a running one.
  void OnStartStop();
  // The stop path (the user's stop, a failed poll, the window's end).
  void Stop();
  // One pass of the poll: true when every read succeeded.
  bool Poll();

  // The controls that can be suspect (the texts the painting colours).
  static const std::array<int, 32>& SuspectCapable();

  bool m_bRunning = false;
  int m_nTickCount = 0;
  int m_nBlinkPhase = 0;
  int m_nStatusBlink = 0;
  bool m_bFirstPollDone = false;
  std::string m_strStatus;  // 2133
  int m_nStatusIndex = 0;   // the row of the status colour table of 2203

  // A row of the status colour table (text 14100).
  struct StatusColours {
    std::string name;
    fw::COLORREF text = 0, back = 0;
  };
  std::vector<StatusColours> m_statusColours;

  fw::CComboBox m_cmbOperation;
  fw::CStatic m_wires[4];            // 2176, 2198, 2199, 2200
  fw::CStatic m_inputLamps[14];      // 2150, 2152 to 2164
  fw::CStatic m_outputLamps[5];      // 2151, 2165 to 2168
  fw::CStatic m_busLamps[4];         // 2169 to 2172
  fw::CStatic m_stStatusField;       // 2203
  fw::CButton m_btnBusDiagnosis;     // 2208

  // The timer's re-entrancy flag, shared by all diagnosis windows.
  static bool& InTick();

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  void FitFrame();
  void Start();
  bool Fail(int code);
  bool FailText(const std::string& text);
  void ShowTexts();
  void RepaintSignals();
  void DrawWires();
  void ShowLamps();
  void ReadStatusColours();
  void OnOperationChanged();
  void OnBusDiagnosis();

  fw::CBitmap m_bmpInputOn, m_bmpInputOff, m_bmpOutputOn, m_bmpOutputOff;
  fw::CBitmap m_bmpWire[4][3];  // by wire: normal, blink A, blink B
  fw::CBrush m_statusBrush;
  char m_szControlMode[kTrgTextSize] = {}, m_szSequenceMode[kTrgTextSize] = {}, m_szThird[kTrgTextSize] = {};
  char m_szError[400] = {};
};
