/*
 * Shows status texts in warning boxes, switching monitoring off first for failed exchanges and
 * initialisations, and passes pictures to controls.
 */
#include "monitor/mnt2_page.h"

#include "resources/mqd9/ids.h"

void Mnt2ShowStatus(OncStatus status) {
  char text[400] = {};
  srvPrd_ErrMsg_Rd(status, sizeof text, text);
  srvUieWarnBox(text);
}

void Mnt2Fail(OncStatus status) {
  gbMnt2Monitoring = 0;
  Mnt2ShowStatus(status);
}

void Mnt2FailInit() {
  gbMnt2Monitoring = 0;
  srvUieWarnBoxId(mqd9::IDS_FORCED_INIT_FAILED);
}

void Mnt2SetPicture(fw::CWnd* page, int id, fw::CBitmap* picture) {
  // A null page or missing control is silently skipped.
  if (fw::CWnd* control = page ? page->GetDlgItem(id) : nullptr)
    control->SendMessage(fw::STM_SETIMAGE, fw::IMAGE_BITMAP, reinterpret_cast<fw::LPARAM>(picture));
}
