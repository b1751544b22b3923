#include "platform/loader/headless_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/fw/dialog.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/loop.h"
#include "platform/fw/messages.h"
#include "platform/loader/script_line.h"
#include "platform/loader/transcript.h"

namespace motiq {

int HeadlessShellBackend::MessageBox(const fw::MessageBoxRequest& request) {
  int answer;
  if (!box_answers_.empty() && !request.unattended) {
    answer = box_answers_.front();
    box_answers_.pop_front();
  } else {
    answer = fw::Backend::MessageBox(request);
  }
  char type[16];
  std::snprintf(type, sizeof type, "%04X", static_cast<unsigned>(request.type));
  Out().Line("box [" + request.caption + "] " + type + " " + request.text + " -> " + AnswerName(answer));
  return answer;
}

void HeadlessShellBackend::ModalLoopStarting(fw::CWnd* wnd) {
  int result = fw::IDCANCEL;
  if (!dialog_answers_.empty()) {
    result = dialog_answers_.front();
    dialog_answers_.pop_front();
  }
  fw::UINT id = 0;
  auto* dialog = dynamic_cast<fw::CDialog*>(wnd);
  if (dialog) id = dialog->m_nIDTemplate;
  Out().Line("dialog " + std::to_string(id) + " [" + wnd->GetWindowText() + "] -> " + AnswerName(result));
  if (result == kAnswerRun) return;  // it ends by itself
  if (dialog && result == fw::IDOK) dialog->OnOK();  // as the OK button would: the dialog's checks run
  else if (dialog && result == fw::IDCANCEL) dialog->OnCancel();
  else if (dialog) dialog->EndDialog(result);
  else wnd->EndModalLoop(result);
}

int HeadlessShellBackend::RunFileDialog(fw::CFileDialog& dialog) {
  std::optional<std::string> path;
  if (!file_answers_.empty()) {
    path = file_answers_.front();
    file_answers_.pop_front();
  }
  std::string filters;
  for (const auto& [name, pattern] : dialog.Filters()) filters += name + "|" + pattern + "|";
  Out().Line(std::string("file dialog ") + (dialog.IsOpenDialog() ? "open" : "save") + " name [" +
             dialog.GetFileNameBox() + "] filter [" + filters + "] index " +
             std::to_string(dialog.m_ofn.nFilterIndex));
  if (!path) {
    Out().Line("file dialog -> IDCANCEL");
    return fw::IDCANCEL;
  }
  if (!dialog.Accept(*path)) {
    Out().Line("file dialog refused [" + *path + "]");
    return fw::IDCANCEL;
  }
  Out().Line("file dialog -> [" + dialog.GetPathName() + "]");
  return fw::IDOK;
}

bool HeadlessShellBackend::WaitForWork(std::optional<std::uint64_t> deadline_ms) {
  if (scripted_) {
    // The model clock stands still: only a worker thread can bring work. Give
    // it some real time; when the model has not changed meanwhile, tell the
    // loop that nothing will come (a modal loop then ends as cancelled).
    if (quiet_waits_ >= kQuietWaitLimit) {
      quiet_waits_ = 0;
      return false;
    }
    ++quiet_waits_;
    fw::WaitForQueuedWork(std::nullopt, kQuietWaitMs);
    return true;
  }
  // Short slices, so the loop's idle step sees a stop request soon; work can
  // always come (the timers run on the real clock).
  fw::WaitForQueuedWork(deadline_ms, 100);
  return true;
}

}  // namespace motiq
