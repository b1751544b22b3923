#pragma once
// The station table: a modal dialog that shows the 31 slots of the connection
// file (and a 32nd that is never written) as a map of cells with their
// presence lamps, and edits each slot's station number and name. The file is
// the result: OK writes the slots the user edited.
//
// Threads: user-interface thread only.
#include <array>
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

// One slot as the dialog holds it.
struct OncStationRow {
  std::int32_t station = 0;  // 0 when not read
  std::uint8_t modified = 0; // edited in this dialog
  char name[50] = {};
  std::int32_t present = 0;  // presence flag of the file
};

constexpr int kOncStationCells = 32;

// Where slot `index + 1` is drawn and hit, in client pixels.
struct OncStationCell {
  fw::CPoint text;   // origin of "No.NN SSS"
  fw::CPoint lamp;   // the 24 x 12 lamp
  fw::CRect hit;
};
OncStationCell OncStationCellAt(int index);

// The map, the rows, the edits and the initial read.
class COncAmpNoDispDlg : public fw::CDialog {
 public:
  explicit COncAmpNoDispDlg(fw::CWnd* parent = nullptr);
  ~COncAmpNoDispDlg() override;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnPaint() override;

  const OncStationRow& Row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

 protected:
  std::array<OncStationRow, kOncStationCells> rows_{};
  unsigned int slot_ = 1;
  unsigned int station_ = 0;
  std::string name_;
  fw::CSpinButtonCtrl slot_spin_;
  fw::CSpinButtonCtrl station_spin_;
  bool filling_ = false;  // the dialog writes its edits itself
};

// Choosing a cell by a click, and the slot-number edit.
class COncConnectDlg : public COncAmpNoDispDlg {
 public:
  explicit COncConnectDlg(fw::CWnd* parent = nullptr);
  ~COncConnectDlg() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnLButtonUp(fw::UINT flags, fw::CPoint pt) override;
  void OnMouseMove(fw::UINT flags, fw::CPoint pt) override;

 protected:
  // The cell under `pt`, -1 for none.
  static int CellAt(fw::CPoint pt);
  void OnSlotChange();
  virtual int CellCursor() const { return 0; }
};

class COncAmpNoSelDlg : public COncConnectDlg {
 public:
  explicit COncAmpNoSelDlg(fw::CWnd* parent = nullptr);
  ~COncAmpNoSelDlg() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
};

// The station table itself: editing the station and name of a slot, and
// writing the edited slots on OK.
class COncKyokubanDlg : public COncAmpNoSelDlg {
 public:
  explicit COncKyokubanDlg(fw::CWnd* parent = nullptr);
  ~COncKyokubanDlg() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  int CellCursor() const override;
  void OnRowEdit();
};
