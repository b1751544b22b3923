#pragma once
// The debug sheet: a modeless property sheet the main frame makes on its
// first debug command and shows or hides on each further one, with the RAM
// monitor and the forced-I/O page (a text box, nothing more).
//
// The RAM monitor shows two windows of the amplifier's memory (RAM
// 0xFFF80000-0xFFF9FFFF or EEPROM 0x400000-0x401FFF, 1 to 100 bytes each) as
// hexadecimal dumps, read once (STATIC: 100 bytes each) or every 200 ms
// (DYNAMIC START/STOP, the controls locked meanwhile; a failed read ends it),
// always in whole 16-bit words. A byte is edited in the value box after a
// click on its cell (a hexadecimal key in the grid starts the edit, the
// arrow keys move over the byte cells); changed bytes show blue, and WRITE
// writes each run of changed words after one OK/Cancel question. An EEPROM
// start address takes all four of its digits.
//
// Each read and write opens the link and closes it after.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/propsheet.h"
#include "uikit/ocx_grid.h"

class CDbgForceIOPage : public fw::CPropertyPage {
 public:
  CDbgForceIOPage();
};

class CDbgRamMonitorPage : public fw::CPropertyPage {
 public:
  static constexpr int kMonitors = 2;
  static constexpr int kMaxSamples = 100;
  static constexpr int kBufferBytes = 200;
  static constexpr fw::UINT kRefreshTimer = 1;
  static constexpr int kRefreshMs = 200;
  static constexpr std::uint32_t kRamFirst = 0xFFF80000u, kRamLast = 0xFFF9FFFFu;
  static constexpr std::uint32_t kEepromFirst = 0x400000u, kEepromLast = 0x401FFFu;
  static constexpr std::int32_t kChangedColour = fw::RGB(0, 0, 255), kSelectedBack = fw::RGB(0, 0, 255);

  // The controls of one monitor.
  struct Ids {
    int ram, eeprom, prefix, start, start_spin, count, count_spin, grid;
  };
  static const Ids kIds[kMonitors];

  struct Monitor {
    int memKind = 0;  // 0 RAM, 1 EEPROM
    std::uint32_t startAddress = 0, endAddress = 0;
    std::uint16_t sampleCount = 0;
    std::uint32_t length = 0;
    std::vector<std::uint8_t> readBuf = std::vector<std::uint8_t>(kBufferBytes, 0);
    std::vector<std::uint8_t> editBuf = std::vector<std::uint8_t>(kBufferBytes, 0);
    bool dataValid = false;
    int selCol = 0, selRow = 0;  // the selected cell
    int FirstOffset() const { return static_cast<int>(startAddress & 0xF); }
    // Bytes shown: the count, never past the window or the buffer.
    int Shown() const;
  };

  CDbgRamMonitorPage();
  ~CDbgRamMonitorPage() override;

  Monitor m_Mon[kMonitors];
  bool staticMode = false;
  bool running = false;
  int selectedMonitor = -1;  // the monitor that holds the selected cell (0, 1), -1 none
  bool notReadShown = false;
  COcxGrid m_wndGrid[kMonitors];
  fw::CStatic m_wndLamp;
  fw::CBitmap m_bmpOn, m_bmpOff;
  bool lampOn = false;

  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnDestroy() override;

  // The checks before a read: start address and count (warning boxes).
  bool CheckMonitor(int m);
  // Reads [start, end] in whole words into `buffer`; false (its text shown) on a failure.
  bool ReadRange(std::uint32_t start, std::uint32_t end, std::uint8_t* buffer);
  bool WriteRange(std::uint32_t start, std::uint32_t end, const std::uint8_t* data);
  // Reads monitor m into its buffers.
  bool ReadMonitor(int m);
  void FillGrid(int m, bool keep_top = false);
  void SetupGrid(int m);
  void SelectCell(int m, int col, int row);
  // The byte index of a cell of monitor m, or -1 when the cell holds none.
  int ByteOfCell(int m, int col, int row) const;
  static int ColumnOfOffset(int offset) { return 3 + offset + offset / 4; }
  int WriteChanges();

  void OnMemKind(int m, int kind);
  void OnAddressSpin(int m, fw::NMHDR* nm);
  void OnDynamic();
  void OnStatic();
  void OnWrite();
  void OnValueChange();
  void OnGridKeyDown(int m, fw::DispArgs& args);
  void OnGridKeyUp(int m, fw::DispArgs& args);
  void StopRefresh();

 private:
  void EnableControls(bool enable);
  void SetLamp(bool on);
  void PaintCell(int m, int col, int row, std::int32_t fore, std::int32_t back);
  std::string CellText(int m, int index) const;
  bool filling_value_ = false;
};

class CDbgSheet : public fw::CPropertySheet {
 public:
  explicit CDbgSheet(fw::CWnd* parent = nullptr);
  ~CDbgSheet() override;
  CDbgRamMonitorPage* m_pRamMonitor = nullptr;
  CDbgForceIOPage* m_pForceIO = nullptr;
};
