#pragma once
// The communication check: a modal dialog that finds the serial format an
// amplifier on the setup's COM port answers in. It tries sixteen combinations
// of protocol, rate, parity and stop bits, one per tick of timer 1 (300 ms
// apart), at the selected station, and stops at the first that answers: the
// loader protocol through the communication library, Modbus RTU through the
// own serial link (link/core/serial_link.h). It changes no setting.
//
// A scan needs the direct route over a COM port and no other feature talking
// to the amplifier; while the dialog exists it is such a feature itself
// (kCommCommunicationCheck of gwCommActivity).
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>

#include "platform/fw/dialog.h"
#include "uikit/ocx_grid.h"

// One combination and its last result, kept for the run of the program.
struct UieCommCheckRecord {
  std::int32_t number;     // 1-16
  std::int32_t protocol;   // 0 the loader protocol, 1 Modbus RTU
  std::int32_t baud;       // 0 38400, 1 19200, 2 9600, 3 115200
  std::int32_t parity;     // 0 even, 1 odd, 2 none
  std::int32_t stop_bits;  // 0 one, 1 one or two (two attempts)
  std::int32_t result;     // 0 none, 1 answered, 2 no answer
  char cells[6][50];       // the texts of grid columns 0-5
};
constexpr int kUieCommCheckRows = 16;
extern std::array<UieCommCheckRecord, kUieCommCheckRows> gCommCheckTable;

class CUieCommCheckDlg : public fw::CDialog {
 public:
  static constexpr fw::UINT_PTR kTimer = 1;
  static constexpr fw::UINT kPeriodMs = 300;

  // How long an attempt waits for its answer, and the pause after a Modbus
  // attempt. A test that scans many silent combinations shortens them.
  struct Timing {
    std::int32_t loader_timeout_ms = 3000;
    std::int32_t modbus_timeout_ms = 300;
    std::uint32_t modbus_pause_ms = 100;
  };
  static Timing& timing();

  explicit CUieCommCheckDlg(fw::CWnd* parent = nullptr);
  ~CUieCommCheckDlg() override;

  // Whether a scan is under way (process-wide; false when a dialog is made).
  static bool Running();

  bool OnInitDialog() override;
  void OnOK() override;      // "開始"
  void OnCancel() override;  // "閉じる", not while a scan runs
  void OnStop();             // "ｷｬﾝｾﾙ": the next tick ends the scan
  void OnTimer(fw::UINT_PTR id) override;

  COcxGrid& Grid() { return grid_; }

 private:
  void FitColumns(const int* widths);
  void UpdateButtons();
  void ClearResults();
  void SelectCell(int row, int col, int col_end);
  void ShowMessage(const std::string& text);
  // The status of one combination: 0 answered, 2 no answer, another the
  // failure that ends the scan. `opened` false: the line could not be opened.
  std::uint16_t Try(const UieCommCheckRecord& rec, bool& opened);

  COcxGrid grid_;
  int index_ = 0;
  bool can_start_ = false;
  std::string message_;
};
