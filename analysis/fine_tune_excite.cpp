// The fine-tuning excitation: the 12 entries of its script, the torque and
// acceleration blocks, and the debug file input (analysis/fine_tune_view.h).
#include <algorithm>
#include <cstring>
#include <string>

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

constexpr int kFineTuneBlocks = 154;
constexpr int kFineTuneBlockSamples = 40;

std::uint32_t FineTuneU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsBlockRead(int e) { return e == kTorqueBlock || e == kAccelBlock; }
bool IsStartOrStop(int e) { return e == kExciteStart || e == kExciteStop; }
bool IsStatusPoll(int e) { return e == kExciteStatus || e == kStopStatus; }

}  // namespace

int CFineTuneView::StopOrAlarm(const std::uint8_t* answer) const {
  if (StopRequested()) return kFineTuneStopped;
  if (answer[0] & 0x01) return kFineTuneAlarm;
  return kFineTuneNoError;
}

int CFineTuneView::AnswerError(int entry, const std::uint8_t* answer) const {
  if (const int error = StopOrAlarm(answer)) return error;
  switch (entry) {
    case kSysCondition: return answer[12] != 12 && answer[12] != 13 ? kFineTuneConditionRefused : kFineTuneNoError;
    case kOffline: return answer[0] & 0x04 ? kFineTuneNoError : kFineTuneOfflineFailed;
    case kSequenceMode: return answer[3] != 1 && answer[3] != 4 ? kFineTuneServoOnFailed : kFineTuneNoError;
    case kExciteStart:
    case kExciteStop: return answer[0] & 0x40 ? kFineTuneStartRefused : kFineTuneNoError;
    case kTorqueBlock:
    case kAccelBlock: return (answer[1] & 0xC0) == 0x80 && (answer[0] & 0x40) ? kFineTuneFault : kFineTuneNoError;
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

int CFineTuneView::RunExcitation(int& error) {
  CFineTuneDoc* doc = GetDocument();
  station_ = 0;
  srvPrd_TargetAmpKyoku_Rd(station_);
  const ExciteBytes set = ExciteSettings();
  std::uint8_t data[128];
  std::uint8_t answer[128];
  std::uint8_t entry[8];
  int status = 0;
  bool switching = false;  // offline was asked for: the amplifier may be offline or servo on
  for (int e = kSysCondition; e < kScriptEntries; ++e) {
    const int repeats = IsBlockRead(e) ? kFineTuneBlocks : 1;
    bool to_end = false;
    for (int r = 0; r < repeats && !to_end; ++r) {
      std::memcpy(entry, kScript[e], sizeof entry);
      std::memset(data, 0, sizeof data);
      int answer_length = entry[7];
      if (IsStartOrStop(e)) {
        data[0] = e == kExciteStart ? kRunExcitation : kRunStop;
        data[1] = e == kExciteStart ? set.mode : 0;
        data[2] = set.stroke;
        data[3] = set.torque;
        data[5] = set.disturbance;
        if (e == kExciteStart)
          CallOnUiThread([this] {
            SetDlgItemText(mqd9::IDC_FT_STATUS, LoadString(mqd9::IDS_FINETUNE_EXCITING).c_str());
            m_prgAction.SetPos(0);
          });
      } else if (IsBlockRead(e)) {
        const int count = std::min(kFineTuneBlockSamples, CFineTuneDoc::kSamples - kFineTuneBlockSamples * r);
        const int first = kFineTuneBlockSamples * r;
        data[0] = static_cast<std::uint8_t>(count & 0xFF);
        data[1] = static_cast<std::uint8_t>(count >> 8);
        data[2] = static_cast<std::uint8_t>(first & 0xFF);
        data[3] = static_cast<std::uint8_t>(first >> 8);
        answer_length = (count + 4) * 2;
        entry[7] = static_cast<std::uint8_t>(answer_length);
        const bool torque = e == kTorqueBlock;
        const int text = torque ? mqd9::IDS_FINETUNE_READING_TORQUE : mqd9::IDS_FINETUNE_READING_ACCELERATION;
        const int pos = (torque ? 1000 : 2000) + r * 1000 / kFineTuneBlocks;
        CallOnUiThread([this, text, r, pos] {
          const std::string shown = PrdFormat(LoadString(static_cast<UINT>(text)).c_str(), r + 1, kFineTuneBlocks);
          SetDlgItemText(mqd9::IDC_FT_STATUS, shown.c_str());
          m_prgAction.SetPos(pos);
        });
      }
      if (e > kSysCondition) switching = true;
      status = Send(entry, data, answer_length, answer);
      std::uint32_t waited = 0;
      for (;;) {
        if (status != 0) break;
        if (e == kSysCondition && !srvPrd_AmpCode_Chk(answer[4], answer[8])) return OncSigned(kOncModelRefused);
        if (error != kFineTuneNoError) break;
        error = AnswerError(e, answer);
        if (error != kFineTuneNoError || !IsStatusPoll(e)) break;
        const std::uint8_t b = answer[1];
        if (e == kExciteStatus && (b & 0xC0) == 0xC0) error = kFineTuneRunFailed;
        else if (e == kExciteStatus && (b & 0xC0) == 0x80 && (answer[0] & 0x40)) error = kFineTuneFault;
        else if (e == kExciteStatus && (b & 0x08)) error = kFineTuneStrokeExceeded;
        else if (!(b & 0x80)) {
          // Not done yet: poll again after 10 ms, but not without end.
          if (!PollWait(waited)) {
            status = kPollTimedOut;
            break;
          }
          status = Send(entry, data, answer_length, answer);
          continue;
        }
        break;
      }
      if (status != 0) {
        // A failed exchange after the switch to offline, the servo off's or
        // online's own too, still tries servo off and online once.
        if (switching) {
          std::uint8_t scratch[128];
          Send(kScript[kServoOff], nullptr, kScript[kServoOff][7], scratch);
          Send(kScript[kOnline], nullptr, kScript[kOnline][7], scratch);
        }
        return status;
      }
      if (error == kFineTuneNoError) {
        if (e == kExciteStart) {
          const double t100 = FineTuneU32(answer + 2) / 1000.0;
          const double jm = FineTuneU32(answer + 6) / 1e7;
          CallOnUiThread([doc, t100, jm] {
            doc->SetT100(t100);
            doc->SetJm(jm);
          });
        } else if (IsBlockRead(e)) {
          std::vector<std::int16_t>& to = e == kTorqueBlock ? doc->pnTorque : doc->pnAccel;
          const int requested = data[0] | (data[1] << 8);
          const int n = std::min({static_cast<int>(answer[2] | (answer[3] << 8)), requested, (128 - 6) / 2});
          const int first = answer[4] | (answer[5] << 8);
          for (int k = 0; k < n && first + k < CFineTuneDoc::kSamples; ++k)
            to[static_cast<std::size_t>(first + k)] =
                static_cast<std::int16_t>(answer[6 + 2 * k] | (answer[7 + 2 * k] << 8));
        }
      } else if (e < kStopStatus) {
        to_end = true;
      }
    }
    // An error before the stop's status skips the rest down to servo off.
    if (error != kFineTuneNoError && e < kStopStatus) e = kStopStatus;
  }
  return status;
}
