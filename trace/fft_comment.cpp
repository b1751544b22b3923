/*
 * Lets the user edit the comment held by a CFftDoc: the text is loaded when the dialog opens and
 * goes back through SetComment only on OK. Without a document the edit starts empty and OK stores
 * nothing. Layout is shared by opening, resizing and hit testing.
 */
#include "trace/fft_comment.h"

#include "resources/mqd9/ids.h"
#include "trace/fft_doc.h"

using namespace fw;

CFftComment::CFftComment(CFftDoc* doc, CWnd* parent) : CDialog(mqd9::IDD_FFT_COMMENT, parent), doc_(doc) {}

bool CFftComment::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* edit = static_cast<CEdit*>(GetDlgItem(mqd9::IDC_FFT_COMMENT_EDIT))) {
    edit->SetLimitText(kMaxChars);
    // A longer comment read from a file is shown as far as the edit holds it.
    const std::string& text = doc_ ? doc_->Result().comment : std::string();
    edit->SetWindowText(text.size() > static_cast<std::size_t>(kMaxChars) ? text.substr(0, kMaxChars) : text);
  }
  Layout();
  return true;
}

void CFftComment::OnOK() {
  if (doc_) doc_->SetComment(GetDlgItemText(mqd9::IDC_FFT_COMMENT_EDIT));
  CDialog::OnOK();
}

void CFftComment::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  Layout();
}

LRESULT CFftComment::OnNcHitTest(CPoint pt) {
  Layout();
  return CDialog::OnNcHitTest(pt);
}

// Does nothing until all three controls exist, since a size message may come earlier.
void CFftComment::Layout() {
  CWnd* edit = GetDlgItem(mqd9::IDC_FFT_COMMENT_EDIT);
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (!edit || !ok || !cancel) return;
  CRect client, ok_rect, cancel_rect;
  GetClientRect(&client);
  ok->GetWindowRect(&ok_rect);
  cancel->GetWindowRect(&cancel_rect);
  // In a client area of 300 by 200 with buttons of 80 by 24, top is 176, Cancel starts at 220 and
  // OK at 130.
  const int top = client.Height() - cancel_rect.Height();
  cancel->MoveWindow(client.Width() - cancel_rect.Width(), top, cancel_rect.Width(), cancel_rect.Height());
  ok->MoveWindow(client.Width() - cancel_rect.Width() - 10 - ok_rect.Width(), top, ok_rect.Width(), ok_rect.Height());
  edit->MoveWindow(0, 0, client.Width(), top > 0 ? top : 0);
}
