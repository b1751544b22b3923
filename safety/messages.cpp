/*
 * Splits a resource text into its box and status parts and shows them on the user-interface
 * thread.
 */
#include "safety/messages.h"

#include "platform/fw/app.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/ui_thread.h"
#include "platform/win/codepage.h"

WardlokMessageParts SplitWardlokMessage(int id) {
  WardlokMessageParts parts;
  if (id == 0) {
    parts.status = fw::LoadString(fw::AFX_IDS_IDLEMESSAGE);
    return parts;
  }
  const std::string text = fw::LoadString(static_cast<fw::UINT>(id));
  // A plain byte search could stop inside a character: 0x7C, the code of "|", is also a valid
  // second byte in CP932.
  const std::size_t bar = win::Cp932Find(text, '|');
  if (bar == std::string::npos) {
    parts.box = text;
  } else {
    parts.box = text.substr(0, bar);
    parts.status = text.substr(bar + 1);
  }
  return parts;
}

int ShowMessage(int id, fw::UINT style) {
  const WardlokMessageParts parts = SplitWardlokMessage(id);
  return fw::CallOnUiThread([&]() -> int {
    // The status text is set before the box opens, so it can be read while the box waits.
    if (!parts.status.empty()) {
      if (auto* frame = dynamic_cast<fw::CFrameWnd*>(fw::AfxGetMainWnd())) frame->SetMessageText(parts.status.c_str());
    }
    if (parts.box.empty()) return 0;
    return fw::AfxMessageBox(parts.box.c_str(), style);
  });
}
