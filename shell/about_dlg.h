#pragma once
// The About box: the product's name, its installed version and
// the user and company the installation was registered for.
#include <string>

#include "platform/fw/dialog.h"
#include "resources/mqd9/ids.h"

namespace V9 {

class CAboutDlg : public fw::CDialog {
 public:
  CAboutDlg(std::string version, fw::CWnd* parent) : fw::CDialog(mqd9::IDD_ABOUTBOX, parent), version_(std::move(version)) {}
  bool OnInitDialog() override;

 private:
  std::string version_;
};

}  // namespace V9
