// The fine-tuning excitation: the 12 entries of its script, the torque and
// acceleration blocks, and the debug file input (analysis/fine_tune_view.h).
#include <algorithm>
#include <cstring>
#include <string>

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

namespace {

// command, mode, memory kind, address low, middle, high, data length, answer length
constexpr std::uint8_t kFineTuneScript[12][8] = {
    {0x50, 0, 0x02, 0, 0x00, 0x04, 0, 17},   // 0 system condition: amplifier and encoder
    {0x51, 0, 0x08, 0, 0x00, 0x00, 0, 2},    // 1 offline
    {0x51, 0, 0x08, 0, 0x01, 0x01, 0, 2},    // 2 servo on
    {0x50, 0, 0x02, 0, 0x00, 0x01, 0, 5},    // 3 sequence mode
    {0x52, 0, 0x0E, 0, 0x01, 0x21, 40, 40},  // 4 excitation start
    {0x52, 0, 0x0E, 0, 0x00, 0x22, 0, 42},   // 5 excitation status, polled
    {0x52, 0, 0x0E, 0, 0x00, 0x23, 6, 0},    // 6 torque block
    {0x52, 0, 0x0E, 0, 0x00, 0x24, 6, 0},    // 7 acceleration block
    {0x52, 0, 0x0E, 0, 0x01, 0x21, 40, 2},   // 8 excitation stop
    {0x52, 0, 0x0E, 0, 0x00, 0x22, 0, 42},   // 9 excitation status, polled
    {0x51, 0, 0x08, 0, 0x00, 0x01, 0, 2},    // 10 servo off
    {0x51, 0, 0x08, 0, 0x01, 0x00, 0, 2},    // 11 online
};
constexpr int kFineTuneBlocks = 154;
constexpr int kFineTuneBlockSamples = 40;
constexpr int kFineTuneServoOff = 10;

std::uint32_t FineTuneU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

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
      nError = 16;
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
  for (int e = 0; e < 12; ++e) {
    const int repeats = e == 6 || e == 7 ? kFineTuneBlocks : 1;
    bool to_end = false;
    for (int r = 0; r < repeats && !to_end; ++r) {
      std::memcpy(entry, kFineTuneScript[e], sizeof entry);
      std::memset(data, 0, sizeof data);
      int answer_length = entry[7];
      if (e == 4 || e == 8) {
        data[0] = e == 4 ? 0 : 3;
        data[1] = e == 4 ? set.mode : 0;
        data[2] = set.stroke;
        data[3] = set.torque;
        data[5] = set.disturbance;
        if (e == 4)
          CallOnUiThread([this] {
            SetDlgItemText(mqd9::IDC_FT_STATUS, LoadString(mqd9::IDS_FINETUNE_EXCITING).c_str());
            m_prgAction.SetPos(0);
          });
      } else if (e == 6 || e == 7) {
        const int count = std::min(kFineTuneBlockSamples, CFineTuneDoc::kSamples - kFineTuneBlockSamples * r);
        const int first = kFineTuneBlockSamples * r;
        data[0] = static_cast<std::uint8_t>(count & 0xFF);
        data[1] = static_cast<std::uint8_t>(count >> 8);
        data[2] = static_cast<std::uint8_t>(first & 0xFF);
        data[3] = static_cast<std::uint8_t>(first >> 8);
        answer_length = (count + 4) * 2;
        entry[7] = static_cast<std::uint8_t>(answer_length);
        const int text = e == 6 ? mqd9::IDS_FINETUNE_READING_TORQUE : mqd9::IDS_FINETUNE_READING_ACCELERATION;
        const int pos = (e == 6 ? 1000 : 2000) + r * 1000 / kFineTuneBlocks;
        CallOnUiThread([this, text, r, pos] {
          SetDlgItemText(mqd9::IDC_FT_STATUS, PrdFormat(LoadString(static_cast<UINT>(text)).c_str(), r + 1, kFineTuneBlocks).c_str());
          m_prgAction.SetPos(pos);
        });
      }
      if (e >= 1) switching = true;
      status = Send(entry, data, answer_length, answer);
      std::uint32_t waited = 0;
      for (;;) {
        if (status != 0) break;
        if (e == 0 && !srvPrd_AmpCode_Chk(answer[4], answer[8])) return -22;
        if (error != 0) break;
        if (StopRequested()) {
          error = 16;
        } else if (answer[0] & 0x01) {
          error = 1;
        } else if (e == 0) {
          if (answer[12] != 12 && answer[12] != 13) error = 3;
        } else if (e == 1) {
          if (!(answer[0] & 0x04)) error = 4;
        } else if (e == 3) {
          if (answer[3] != 1 && answer[3] != 4) error = 5;
        } else if (e == 4 || e == 8) {
          if (answer[0] & 0x40) error = 6;
        } else if (e == 5 || e == 9) {
          const std::uint8_t b = answer[1];
          if (e == 5 && (b & 0xC0) == 0xC0) error = 8;
          else if (e == 5 && (b & 0xC0) == 0x80 && (answer[0] & 0x40)) error = 11;
          else if (e == 5 && (b & 0x08)) error = 7;
          else if (!(b & 0x80)) {
            // Not done yet: poll again after 10 ms, but not without end.
            if (!PollWait(waited)) {
              status = 2;
              break;
            }
            status = Send(entry, data, answer_length, answer);
            continue;
          }
        } else if (e == 6 || e == 7) {
          if ((answer[1] & 0xC0) == 0x80 && (answer[0] & 0x40)) error = 11;
        }
        break;
      }
      if (status != 0) {
        // A failed exchange after the switch to offline, the servo off's or
        // online's own too, still tries servo off and online once.
        if (switching) {
          std::uint8_t scratch[128];
          Send(kFineTuneScript[10], nullptr, kFineTuneScript[10][7], scratch);
          Send(kFineTuneScript[11], nullptr, kFineTuneScript[11][7], scratch);
        }
        return status;
      }
      if (error == 0) {
        if (e == 4) {
          const double t100 = FineTuneU32(answer + 2) / 1000.0;
          const double jm = FineTuneU32(answer + 6) / 1e7;
          CallOnUiThread([doc, t100, jm] {
            doc->SetT100(t100);
            doc->SetJm(jm);
          });
        } else if (e == 6 || e == 7) {
          std::vector<std::int16_t>& to = e == 6 ? doc->pnTorque : doc->pnAccel;
          const int requested = data[0] | (data[1] << 8);
          const int n = std::min({static_cast<int>(answer[2] | (answer[3] << 8)), requested, (128 - 6) / 2});
          const int first = answer[4] | (answer[5] << 8);
          for (int k = 0; k < n && first + k < CFineTuneDoc::kSamples; ++k)
            to[static_cast<std::size_t>(first + k)] =
                static_cast<std::int16_t>(answer[6 + 2 * k] | (answer[7 + 2 * k] << 8));
        }
      } else if (e < kFineTuneServoOff - 1) {
        to_end = true;
      }
    }
    // An error in entries 0 to 8 skips the rest down to servo off.
    if (error != 0 && e < kFineTuneServoOff - 1) e = kFineTuneServoOff - 1;
  }
  return status;
}
