// The real-time view's printout, print information, names and dialogs.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "link/parameters/parameter_set.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/rtm_view.h"
#include "uikit/dialog_bases.h"

namespace g = ocx::graph;

// The recorded length is divided by the shown width plus one sample distance, rounded up. With
// distance 1 and shown width 99 a page holds 100, so 250 samples need 3 pages and 200 need 2. The
// digital record's count is used when there are digital rows, else the analogue one; no samples,
// no graph or a width that truncates to 0 gives 0 pages.
std::int32_t CRtmView::ComputePageCount() {
  const SRtmTrace_Data& t = T();
  const TRACE_CHANNEL_CONFIG& h = t.header.config;
  const std::uint32_t n = h.digital_count > 0 ? t.digitalData.count : h.analog_count > 0 ? t.record.count : 0;
  if (n == 0 || !HasGraph()) return 0;
  const double s = GGet(g::kSampleDistance).ToDouble();
  const auto w = static_cast<long long>(GGet(g::kShownWidth).ToDouble() + s);
  if (w <= 0) return 0;
  const auto ns = static_cast<long long>(static_cast<double>(n) * s);
  return static_cast<std::int32_t>(ns % w != 0 ? ns / w + 1 : ns / w);
}

bool CRtmView::OnPreparePrinting(fw::CPrintInfo* info) {
  // The dialog's preview button chose a range and asked for the preview: keep it.
  if (m_nPrintEndMs > 0) return DoPreparePrinting(info);
  info->m_nCurPage = 1;
  info->SetMinPage(1);
  // Only a dialog the print information owns is deleted. The new one is handed over with owns_pd
  // set, so the next replacement frees it.
  if (info->m_pPD && info->owns_pd) delete info->m_pPD;
  fw::CPrintDialog* dlg = NewPrintDialog();
  info->m_pPD = dlg;
  info->owns_pd = true;
  m_nPrintPages = ComputePageCount();
  info->SetMaxPage(static_cast<fw::UINT>(m_nPrintPages));
  m_nPrintPage = 1;
  std::string names[kTraceChannelRows];
  // The names come from the header's copy, which belongs to the recorded trace, and not from the
  // live configuration, which may have been edited since.
  for (int i = 0; i < kTraceChannelRows; ++i) names[i] = PrdGetText(T().header.config.wave_name[i]);
  SaveWaveNames(names);
  return DoPreparePrinting(info);
}

void CRtmView::SaveWaveNames(const std::string (&names)[kTraceChannelRows]) {
  for (int i = 0; i < kTraceChannelRows; ++i) m_strWaveName[static_cast<std::size_t>(i)] = names[i];
}

void CRtmView::ClearWaveNames() {
  for (std::string& name : m_strWaveName) name.clear();
  m_nPrintPages = 0;
}

// Each live name is emptied and then looked up again. The header's copy is overwritten only when a
// name is found, and emptied for rows that are neither a digital row nor an analogue row within
// the analogue range.
void CRtmView::UpdateWaveNames() {
  SRtmTrace_Data& t = T();
  TRACE_CHANNEL_CONFIG& c = t.config;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    PrdSetText(c.wave_name[r], "");
    if (c.kind[r] == kTraceChannelAnalog && r < kTraceAnalogMax) {
      // No table row: the header copy keeps the name it has.
      if (const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[r])) {
        const std::string name = PrdGetText(s->name);
        PrdSetText(c.wave_name[r], name);
        PrdSetText(t.header.config.wave_name[r], name);
      }
    } else if (c.kind[r] == kTraceChannelDigital) {
      // SetDigitalName counts rows from 1, hence r + 1.
      SetDigitalName(r + 1, nullptr);
    } else {
      PrdSetText(t.header.config.wave_name[r], "");
    }
  }
  SWaveInf_Data info{};
  getWaveInfForPrint(kTrgKindRealTime, &info);
  const std::string file = PrdGetText(info.file_name);
  if (file.find(".V9R") != std::string::npos || file.find(".rtm") != std::string::npos)
    SetStatus(mqd9::IDS_TRACE_STATUS_FROM_FILE);
}

// Writes the flag's name to the live configuration and the header's copy, and to a window if one
// is given. A row of another kind, a bit position outside 0..15 or a flag without a name leaves
// all of them as they are.
void CRtmView::SetDigitalName(int row, fw::CWnd* wnd) {
  if (row < 1 || row > kTraceChannelRows) return;
  TRACE_CHANNEL_CONFIG& c = T().config;
  const int r = row - 1;
  if (c.kind[r] != kTraceChannelDigital) return;
  const int position = c.source[r];
  if (position < 0 || position > 15) return;
  std::string name;
  if (!GetFlagName(c.flag_group[r], position, name)) return;
  if (wnd) wnd->SetWindowText(name.c_str());
  PrdSetText(c.wave_name[r], name);
  PrdSetText(T().header.config.wave_name[r], name);
}

void CRtmView::SetPrintInfo() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[128] = {};
  // If the local time cannot be formed, the stamp stays an empty string and is still passed on,
  // replacing the one of the earlier run.
  if (localtime_r(&now, &local))
    std::strftime(stamp, sizeof stamp, fw::LoadString(mqd9::IDS_TRACE_TIME_STAMP_FORMAT).c_str(), &local);
  setWaveInfForPrintTimeStamp(kTrgKindRealTime, stamp);
  const TRACE_CHANNEL_CONFIG& c = T().config;
  char axis[32], sampling[32];
  std::snprintf(axis, sizeof axis, "%d[ms]", static_cast<int>(RtmTimeAxisMs(c.time_axis_code)));
  std::snprintf(sampling, sizeof sampling, "%d[ms]", static_cast<int>(RtmSamplingMs(c.sampling_code)));
  setWaveInfForPrintGraph(kTrgKindRealTime, axis, sampling, c.edge);
  SetPrintTriggerInfo();
}

void CRtmView::ShowPrintInfo() {
  getWaveInfForPrint(kTrgKindRealTime, &m_printInfo);
  const SWaveInf_Data& p = m_printInfo;
  char text[2048];
  // The format comes from the resources, so its placeholders must match these five texts in
  // number, type and order; the trigger format below needs ten integers in the same way.
  std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_RTM_PRINT_INFO).c_str(), PrdGetText(p.file_name).c_str(),
                PrdGetText(p.time_stamp).c_str(), PrdGetText(p.machine_type).c_str(), PrdGetText(p.time_axis).c_str(),
                PrdGetText(p.sampling_time).c_str());
  fw::AfxMessageBox(text, fw::MB_OK);
  const std::int16_t* e = p.edge_codes;
  std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_RTM_TRIGGER_INFO).c_str(), e[0], e[1], e[2], e[3], e[4], e[5],
                e[6], e[7], e[8], e[9]);
  fw::AfxMessageBox(text, fw::MB_OK);
}
