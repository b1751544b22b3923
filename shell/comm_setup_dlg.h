#pragma once
// The communication setup: a modal dialog on the setup file's communication
// settings (route, device, serial format, retries, time-out, bus stations).
// It keeps the controls consistent while the route or the device changes,
// sets the station dialogs' route lock (0x20) as it goes, and on OK writes the
// setup file, switches the idle connection check and reloads the station text.
// Closing, either way, sets the route lock from the stored setup again.
//
// Threads: user-interface thread only.
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

class CUieCommSetDlg : public fw::CDialog {
 public:
  explicit CUieCommSetDlg(fw::CWnd* parent = nullptr);
  ~CUieCommSetDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;

  // What the dialog holds (after OK: what it wrote).
  int com_index() const { return com_; }
  int baud_index() const { return baud_index_; }
  int baud_code() const { return BaudCodeOfIndex(route_, baud_index_); }
  int retry() const { return retry_; }
  int timeout() const { return timeout_; }
  int route() const { return route_; }

  // Baud code <-> index of the route's baud list (the four-rate list of the
  // direct and servo-operator routes, the seven-rate list of the bus routes).
  static int BaudIndexOfCode(int route, int code);
  static int BaudCodeOfIndex(int route, int index);

 private:
  void OnRoute(int route);
  void OnUsb();
  void OnComPort();
  void OnBoard();
  void EnableRoute();
  void Enable(int id, bool on);
  int CheckedMedium() const;  // the checked device button's medium, -1 for none
  void FixSerialFormat();     // the direct route's 8 data bits, even parity, one stop bit

  fw::CComboBox com_list_, baud_list_, retry_list_, timeout_list_, data_list_, parity_list_, stop_list_;
  fw::CComboBox station_list_, unit_list_, line_list_, bus_station_list_, board_list_;

  int com_ = 0;
  int baud_index_ = 0;
  int retry_ = 0;
  int timeout_ = 3000;
  int medium_ = 0;
  int data_bits_ = 8;
  int parity_ = 0;
  int stop_bits_ = 0;
  int route_ = 0;
  int stored_route_ = 0;
  int station_ = 1;
  int unit_ = 247;
  int bus_line_ = 0;
  int bus_station_ = 1;
  std::string board_;
};
