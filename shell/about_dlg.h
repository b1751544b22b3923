#pragma once
// The About box (dialog 100): the product's name, its installed version and
// the user and company the installation was registered for.
#include <string>

#include "platform/fw/dialog.h"

namespace V9 {

class CAboutDlg : public fw::CDialog {
 public:
  CAboutDlg(std::string version, fw::CWnd* parent) : fw::CDialog(100, parent), version_(std::move(version)) {}
  bool OnInitDialog() override;

 private:
  std::string version_;
};

}  // namespace V9
