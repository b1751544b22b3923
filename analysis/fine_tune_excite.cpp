// The fine-tuning excitation: the 12 entries of its script in steps (the
// amplifier checked, offline and servo on; the excitation, its torque and
// acceleration blocks and its stop; servo off and online), and the debug file
// input (analysis/fine_tune_view.h).
#include <algorithm>
#include <string>

#include "analysis/analysis_script.h"
#include "analysis/detail/fine_tune_script.h"
#include "analysis/fine_calc.h"
#include "analysis/fine_tune_view.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/transaction.h"
#include "link/texts/module_texts.h"
#include "platform/win/paths.h"
#include "platform/fw/resources.h"
#include "platform/fw/ui_thread.h"
#include "resources/mqd9/ids.h"
#include "uikit/dialog_bases.h"
#include "uikit/uie_settings.h"

using namespace fw;

using namespace fine_tune;

namespace {

std::uint32_t FineTuneU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsStatusPoll(int e) { return e == kExciteStatus || e == kStopStatus; }

// Byte 1 of the excitation's status, bit 3: the stroke was exceeded.
bool FineTuneStrokeExceeded(const std::uint8_t* answer) { return answer[1] & 0x08; }

}  // namespace

int CFineTuneView::StopOrAlarm(const std::uint8_t* answer) const {
  if (StopRequested()) return kFineTuneStopped;
  if (analysis_script::Alarm(answer)) return kFineTuneAlarm;
  return kFineTuneNoError;
}

int CFineTuneView::AnswerError(int entry, const std::uint8_t* a) const {
  if (const int error = StopOrAlarm(a)) return error;
  switch (entry) {
    case kSysCondition: {
      // The encoder must be one of 24 bits.
      const std::uint8_t encoder = analysis_script::Condition(a).MotorCode12;
      return encoder != 12 && encoder != 13 ? kFineTuneConditionRefused : kFineTuneNoError;
    }
    case kOffline: return analysis_script::IsOffline(a) ? kFineTuneNoError : kFineTuneOfflineFailed;
    case kSequenceMode: return analysis_script::ServoIsOn(a) ? kFineTuneNoError : kFineTuneServoOnFailed;
    case kExciteStart:
    case kExciteStop: return analysis_script::SettingError(a) ? kFineTuneStartRefused : kFineTuneNoError;
    case kExciteStatus:
      if (analysis_script::DoneFailed(a)) return kFineTuneRunFailed;
      if (analysis_script::DoneGood(a) && analysis_script::SettingError(a)) return kFineTuneFault;
      return FineTuneStrokeExceeded(a) ? kFineTuneStrokeExceeded : kFineTuneNoError;
    case kTorqueBlock:
    case kAccelBlock:
      return analysis_script::DoneGood(a) && analysis_script::SettingError(a) ? kFineTuneFault : kFineTuneNoError;
    default: return kFineTuneNoError;
  }
}

int CFineTuneView::Excite() {
  CFineTuneDoc* doc = GetDocument();
  if (CallOnUiThread([this] { return bFileInput != 0; })) {
    // The debug input: a file of the simulator takes the place of the excitation.
    const std::string chosen = CallOnUiThread([this] {
      CUieFileDialog dlg(true, "csv", nullptr, 0x1004, "PSIM Output data (*.csv)|*.csv||", this);
      return dlg.DoModal() == IDOK ? dlg.GetPathName() : std::string();
    });
    std::string samples;
    if (chosen.empty() || !win::ReadFile(chosen, samples) || !ftCalc_WorkFile_Write("d:\\ftestalt.csv", samples)) {
      nError = kFineTuneStopped;
      return 0;
    }
    return 1;
  }
  SetBusy(true);
  const int open = OpenLink();
  if (open != 0) {
    nLinkStatus = open;
  } else {
    nLinkStatus = RunExcitation(nError);
    CloseLink();
  }
  SetBusy(false);
  if (nLinkStatus != 0 || nError != 0) return 0;
  ftCalc_Samples_Wt(doc->pnTorque.data(), doc->pnAccel.data(), CFineTuneDoc::kSamples);
  return 1;
}

// The excitation's script in one link use. Each step gives the link's status
// (-22 for an amplifier of another series) and leaves what a check found in
// the error index; the next step runs only while both are 0, the ending
// whatever the checks found. The adjustment prepares its pattern runs with
// the first step (PrepareDrive).
class CFineTuneView::Excitation {
 public:
  Excitation(CFineTuneView& view, int& error)
      : view_(view), doc_(view.GetDocument()), error_(error), script_(view.station_) {}

  int Run() {
    set_ = view_.ExciteSettings();
    int status = Prepare();
    if (Going(status)) status = Start();
    if (Going(status)) status = ReadBlocks(kTorqueBlock);
    if (Going(status)) status = ReadBlocks(kAccelBlock);
    if (Going(status)) status = Stop();
    if (status == 0) status = Ending();
    // A failed exchange after the switch to offline, the servo off's or
    // online's own too, still tries servo off and online once.
    if (status != 0) script_.EndAfterFailure();
    return status;
  }

  // The system condition, offline, servo on and the sequence mode.
  int Prepare() {
    for (int e = kSysCondition; e <= kSequenceMode; ++e)
      if (const int status = Exchange(e, nullptr); !Going(status)) return status;
    return 0;
  }

 private:
  bool Going(int status) const { return status == 0 && error_ == kFineTuneNoError; }

  // The excitation started, its motor data into the document, then its
  // status until it is done.
  int Start() {
    CallOnUiThread([this] {
      view_.SetDlgItemText(mqd9::IDC_FT_STATUS, LoadString(mqd9::IDS_FINETUNE_EXCITING).c_str());
      view_.m_prgAction.SetPos(0);
    });
    const RunData data = MakeRunData(kRunExcitation, set_.mode, set_.stroke, set_.torque, set_.disturbance);
    const int status = Exchange(kExciteStart, data.data());
    if (!Going(status)) return status;
    const double t100 = FineTuneU32(answer_ + 2) / 1000.0;
    const double jm = FineTuneU32(answer_ + 6) / 1e7;
    CallOnUiThread([this, t100, jm] {
      doc_->SetT100(t100);
      doc_->SetJm(jm);
    });
    return Exchange(kExciteStatus, nullptr);
  }

  // The 154 blocks of the torque or of the acceleration into the document's samples.
  int ReadBlocks(int e) {
    const bool torque = e == kTorqueBlock;
    std::vector<std::int16_t>& to = torque ? doc_->pnTorque : doc_->pnAccel;
    for (int r = 0; r < kBlocks; ++r) {
      const int count = std::min(kBlockSamples, CFineTuneDoc::kSamples - kBlockSamples * r);
      const int first = kBlockSamples * r;
      const std::uint8_t data[kBlockDataBytes] = {
          static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8),
          static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(first >> 8)};
      const int text = torque ? mqd9::IDS_FINETUNE_READING_TORQUE : mqd9::IDS_FINETUNE_READING_ACCELERATION;
      const int pos = (torque ? 1000 : 2000) + r * 1000 / kBlocks;
      CallOnUiThread([this, text, r, pos] {
        const std::string shown = PrdFormat(LoadString(static_cast<UINT>(text)).c_str(), r + 1, kBlocks);
        view_.SetDlgItemText(mqd9::IDC_FT_STATUS, shown.c_str());
        view_.m_prgAction.SetPos(pos);
      });
      const int status = Exchange(e, data, (count + 4) * 2);
      if (!Going(status)) return status;
      // The sample count is the amplifier's: never more than asked for, nor than the answer holds.
      const int n = std::min({static_cast<int>(answer_[2] | (answer_[3] << 8)), count,
                              (analysis_script::kAnswerBytes - kBlockHead) / 2});
      const int at = answer_[4] | (answer_[5] << 8);
      for (int k = 0; k < n && at + k < CFineTuneDoc::kSamples; ++k) {
        const std::uint8_t* sample = answer_ + kBlockHead + 2 * k;
        to[static_cast<std::size_t>(at + k)] = static_cast<std::int16_t>(sample[0] | (sample[1] << 8));
      }
    }
    return 0;
  }

  // The excitation stopped, then its status until it is done.
  int Stop() {
    const RunData data = MakeRunData(kRunStop, 0, set_.stroke, set_.torque, set_.disturbance);
    const int status = Exchange(kExciteStop, data.data());
    return Going(status) ? Exchange(kStopStatus, nullptr) : status;
  }

  // Servo off and online, checked as long as no check has failed.
  int Ending() {
    const int status = Exchange(kServoOff, nullptr);
    return status != 0 ? status : Exchange(kOnline, nullptr);
  }

  // One request of an entry and, while no error is set, its answer's check;
  // a status entry is asked again every 10 ms until done, but not without end.
  int Exchange(int e, const std::uint8_t* data, int answer_length) {
    int status = script_.Send(kScript[e], data, answer_length, answer_);
    for (std::uint32_t waited = 0; status == 0;) {
      if (e == kSysCondition && !analysis_script::Condition(answer_).Served()) return OncSigned(kOncModelRefused);
      if (error_ != kFineTuneNoError) break;
      error_ = view_.AnswerError(e, answer_);
      if (error_ != kFineTuneNoError || !IsStatusPoll(e) || analysis_script::Done(answer_)) break;
      if (!view_.PollWait(waited)) return kPollTimedOut;
      status = script_.Send(kScript[e], data, answer_length, answer_);
    }
    return status;
  }
  int Exchange(int e, const std::uint8_t* data) { return Exchange(e, data, kScript[e].answer); }

  CFineTuneView& view_;
  CFineTuneDoc* doc_;
  int& error_;
  ExciteBytes set_;
  analysis_script::Runner script_;
  std::uint8_t answer_[analysis_script::kAnswerBytes] = {};
};

int CFineTuneView::RunExcitation(int& error) {
  station_ = 0;
  srvPrd_TargetAmpKyoku_Rd(station_);
  return Excitation(*this, error).Run();
}

int CFineTuneView::PrepareDrive(int& error) { return Excitation(*this, error).Prepare(); }
