/*
 * Moves a table of positioning points between a record and either a file or the connected
 * amplifier, with one set of templates serving both record layouts. ComRd and ComWt choose the
 * side by the station text. On the amplifier side Check first opens the session, settles the model
 * kind and reads the decimal settings; only then do AmpRd or AmpWt move the points in blocks of
 * one or two. MakeImage and TakeImage convert between a point and its bytes with the record's
 * decimals, so those must be right before a transfer starts. The points' Edit and Error fields
 * carry the outcome back to the caller.
 */
#include "link/positioning/positioning_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "link/amplifier/connected_amplifier.h"
#include "link/amplifier/session.h"
#include "link/amplifier/transfer_progress.h"
#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "link/files/setup_files.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_transfer.h"
#include "link/positioning/positioning_file.h"
#include "link/texts/status_texts.h"

namespace {

constexpr int kReadAnswerSize = 100;        // answer buffer of a point read
constexpr int kParaAnswerSize = 8;          // one parameter: STR1, STR2, 6-byte BCD value
constexpr int kBlockPoints = 2;
constexpr int kProgressScale = 792;         // the notify window's scale of a point read

template <typename R>
constexpr std::size_t ImageSize() {
  return kPrdPldIsTq<R> ? kPrdPldTqImageSize : kPrdPldImageSize;
}

// A null and an empty station text both select the file side of the flows.
bool HasStation(const char* station) { return station != nullptr && station[0] != '\0'; }

// Only the low byte of the conversion is kept, which is room for two decimal digits: point 12
// travels as 0x12.
std::uint8_t Bcd(int v) {
  std::int32_t b = 0;
  srvPrd_Dec_to_Bcd(v, b);
  return static_cast<std::uint8_t>(b);
}

// ---- The decimal-point parameters --------------------------------------------------

// The numbers of the first parameters classed "SS" and "S2" in the definition
// table of a model kind. The set is the service's own, made once and kept;
// one flow at a time uses it.
struct DecimalParams {
  int ss = 0;
  int s2 = 0;
};

// Fills the two numbers in at most two passes. A number found in variant 0 is kept and variant 1
// is asked only for the one still missing: with SS found as 5 and S2 absent, the second pass skips
// SS and looks up S2 alone.
OncStatus FindDecimalParams(int modelKind, DecimalParams& out) {
  static std::mutex mutex;
  static SPrdNewPara_Data* set = nullptr;
  // Held for the whole search, because each call refills the same table set.
  std::lock_guard lock(mutex);
  if (set == nullptr) set = new SPrdNewPara_Data;  // lives as long as the program
  // A kind on a bus has the tables of its base kind.
  int base = modelKind, bus = 0;
  if (srvPrd_KisyuBase_Rd(modelKind, base, bus) != 0) base = modelKind;
  // -1 marks a number as not found; the loop and the final test treat 0 the same way.
  out.ss = out.s2 = -1;
  // Table variant 0 first; a code it lacks is looked up in variant 1.
  for (int variant = 0; variant < 2 && (out.ss <= 0 || out.s2 <= 0); ++variant) {
    // A variant whose table cannot be built is passed over. It leads to an error only if a number
    // is still missing at the end.
    if (srvPrd_NewPara_Create(base, variant, set) != 0) continue;
    for (auto [group, number] : {std::pair{kPrdClassSS, &out.ss}, std::pair{kPrdClassS2, &out.s2}}) {
      if (*number > 0) continue;
      int n = -1;
      if (srvPrd_NewPara_Skubun_No_Rd(set, group, 0, &n) == 0 && n > 0) *number = n;
    }
  }
  return out.ss > 0 && out.s2 > 0 ? kOncSuccess : kOncNoDecimalParams;
}

// ---- Amplifier check ---------------------------------------------------------------

enum class Flow { kRead, kWrite, kAttributes };

// What Check learned about the amplifier. The decimals are filled in last, so rely on the contents
// only when Check returned 0.
struct Checked {
  int station = 0;
  PrdSysCondition condition;
  std::int32_t modelKind = 0;  // byte 3, a kind 0 amplifier that holds the first layout taken as 2
  bool zeroTakenAsTwo = false;
  std::uint16_t posDecimals = 0;
  std::uint16_t timerDecimals = 0;
};

// Steps of the check up to the decimal-point reads; `rec` is the record of a
// write (null otherwise). The link opens in `session`.
template <typename R>
OncStatus Check(Flow flow, const R* rec, PrdAmpSession& session, Checked& out) {
  DecimalParams params;
  // Looked up before the session opens, so missing definitions end the flow early. A read searches
  // the tables of the kind in the setup, the other flows those of kind 2.
  if (const OncStatus s = FindDecimalParams(flow == Flow::kRead ? session.setup().ModelKind : 2, params); s != 0)
    return s;

  if (const OncStatus s = PrdStation_Current(out.station); s != 0) return s;
  // The session refuses another series (-22) before the kind check below does.
  if (const OncStatus s = session.Open(out.station); s != 0) return s;
  const PrdSysCondition& c = session.condition();
  out.condition = c;

  const int b3 = c.ModelKind, b13 = c.AmpCode13;
  const bool layoutBit = (c.AmpFlags14 & 0x04) != 0;
  out.modelKind = b3;
  // The attribute flow moves no points, so it accepts a kind 0 amplifier with code 0 whichever way
  // the layout bit stands; the bit only selects the kind reported.
  if (flow == Flow::kAttributes) {
    if (b3 == 2) {
    } else if (b3 == 0 && b13 == 0) {
      out.modelKind = layoutBit ? 2 : 0;
    } else {
      return kOncNotFirstLayout;
    }
  } else if constexpr (kPrdPldIsTq<R>) {
    // For kind 0 with code 0 the layout bit decides: clear means the second layout, set means the
    // first.
    if (!(b3 == 0 && b13 == 0 && !layoutBit)) return kOncNotSecondLayout;
  } else {
    // Kinds 2 and 4 pass as they are. Kind 0 with code 0 and the bit set is entered as 2, which is
    // the value the record is compared with below.
    if (b3 == 2 || b3 == 4) {
    } else if (b3 == 0 && b13 == 0 && layoutBit) {
      out.modelKind = 2;
      out.zeroTakenAsTwo = true;
    } else {
      return kOncNotFirstLayout;
    }
  }

  if (flow == Flow::kWrite && rec != nullptr) {
    if (out.modelKind != rec->ModelKind) return kPrdPldIsTq<R> ? kOncNotSecondLayout : kOncKindDiffers;
    if constexpr (!kPrdPldIsTq<R>) {
      // The code is compared only when the amplifier itself reported kind 2 or 4. One taken as 2
      // has code 0 by the test above, and the record's code is not consulted.
      if (!out.zeroTakenAsTwo && b13 != rec->AmpCode13) return c.MotorMismatch();
    }
  }

  std::uint8_t ss[kParaAnswerSize] = {}, s2[kParaAnswerSize] = {};
  // Both reads are made before either status is looked at; if both fail, the first one's status is
  // returned.
  const OncStatus a = Onc_Para_Rd2(out.station, 1, params.ss, kParaAnswerSize, ss);
  const OncStatus b = Onc_Para_Rd2(out.station, 1, params.s2, kParaAnswerSize, s2);
  if (a != 0) return a;
  if (b != 0) return b;
  const int pos = ss[kParaAnswerSize - 1], timer = s2[kParaAnswerSize - 1];
  // Only the last byte of each answer is used. A setting above its maximum counts as 0 decimals
  // and is not an error: with a limit of 5, a reading of 7 gives 0.
  out.posDecimals = static_cast<std::uint16_t>(pos > kPrdPldMaxPosDecimals ? 0 : pos);
  out.timerDecimals = static_cast<std::uint16_t>(timer > kPrdPldMaxTimerDecimals ? 0 : timer);
  return kOncSuccess;
}

// ---- Point images ------------------------------------------------------------------

template <typename R>
OncStatus MakeImage(const R& rec, const typename R::PointType& p, std::uint8_t* img) {
  // Clearing first leaves zeros in the values that are skipped after a failed conversion.
  std::memset(img, 0, ImageSize<R>());
  // Bit 0 is CmdMethod, bits 1 and 2 StepMode, bit 4 MEnable and bit 5 MOutTiming. CmdMethod 1,
  // StepMode 2, MEnable 1 and MOutTiming 0 give 1 + 4 + 16 = 0x15.
  img[0] = static_cast<std::uint8_t>((p.CmdMethod & 1) | ((p.StepMode & 3) << 1) | ((p.MEnable & 1) << 4) |
                                     ((p.MOutTiming & 1) << 5));
  auto bcd = [](double x, int decimals, int width, std::uint8_t* at) {
    return OncOf(srvPrd_Double_to_Bcd(x, PrdPldAttr(decimals), width, at));
  };
  // StopPos fills bytes 1 to 6, Speed 7 to 10, StopTimer 11 to 14, and in the second layout
  // AccelTime 16 to 19 and DecelTime 20 to 23. Each conversion runs only if those before it
  // succeeded, so s ends as the first failure.
  OncStatus s = bcd(p.StopPos, rec.StopPosDecimals, 10, img + 1);
  if (s == 0) s = bcd(p.Speed, 2, 6, img + 7);
  if (s == 0) s = bcd(p.StopTimer, PrdPldTimerDecimals(rec), 6, img + 11);
  // A negative MCode is sent as its low byte: -1 goes out as 255, and TakeImage reads it back as
  // 255.
  img[15] = static_cast<std::uint8_t>(p.MCode & 0xFF);
  if constexpr (kPrdPldIsTq<R>) {
    if (s == 0) s = bcd(p.AccelTime, 1, 6, img + 16);
    if (s == 0) s = bcd(p.DecelTime, 1, 6, img + 20);
  }
  return s;
}

// One BCD value of an image with the decimals the record says, not those sent.
OncStatus TakeValue(const std::uint8_t* at, int width, int decimals, double& out) {
  std::uint8_t bcd[kPrdBcdSize] = {};
  // A ten-digit value takes 6 bytes and a six-digit one 4; the rest of the buffer stays 0.
  std::memcpy(bcd, at, width == 10 ? 6 : 4);
  // The high half of the first byte is the decimals count and the low half is kept: 0x21 with 3
  // decimals becomes 0x31.
  bcd[0] = static_cast<std::uint8_t>((bcd[0] & 0x0F) | (decimals << 4));
  double v = 0;
  const OncStatus s = OncOf(srvPrd_Bcd_to_Double(bcd, width, v));
  out = s == 0 ? v : 0.0;
  return s;
}

template <typename R>
void TakeImage(const R& rec, const std::uint8_t* img, int n, typename R::PointType& p) {
  p.No = n;
  p.Edit = 0;
  p.Error = 0;
  const std::uint8_t st = img[0];
  // Tested before any conversion, so the value bytes of an unset point are never interpreted. The
  // defaults below lie within the limits of RangeChk.
  if ((st & kPrdPldImageNotSet) != 0) {
    p.CmdMethod = 1;
    p.StepMode = 0;
    p.MEnable = 0;
    p.MOutTiming = 0;
    p.StopPos = 0;
    p.Speed = 0.01;
    p.StopTimer = 0;
    p.MCode = 255;
    if constexpr (kPrdPldIsTq<R>) p.AccelTime = p.DecelTime = 0;
    p.Error = OncSigned(kOncNotSet);
    return;
  }
  p.CmdMethod = st & 1;
  p.StepMode = (st >> 1) & 3;
  p.MEnable = (st >> 4) & 1;
  p.MOutTiming = (st >> 5) & 1;
  // Values, never references: the fields of a packed record may lie unaligned.
  auto take = [&](const std::uint8_t* at, int width, int decimals) {
    double v = 0;
    const OncStatus s = TakeValue(at, width, decimals, v);
    // The first value that fails sets Error and later failures do not replace it. Conversion goes
    // on, so the point's other values are still filled in.
    if (s != 0 && p.Error == 0) p.Error = OncSigned(s);
    return v;
  };
  p.StopPos = take(img + 1, 10, rec.StopPosDecimals);
  p.Speed = take(img + 7, 6, 2);
  p.StopTimer = take(img + 11, 6, PrdPldTimerDecimals(rec));
  p.MCode = img[15];
  if constexpr (kPrdPldIsTq<R>) {
    p.AccelTime = take(img + 16, 6, 1);
    p.DecelTime = take(img + 20, 6, 1);
  }
}

// ---- Range check --------------------------------------------------------------------

// v within [lo, hi], allowing for the last bit of a double; NaN never is.
bool Within(double v, double lo, double hi) {
  // The slack grows with the larger bound, from 1e-12 for bounds up to 1 to 0.002 for a bound of
  // 2,000,000,000.
  const double slack = 1e-12 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
  return v >= lo - slack && v <= hi + slack;
}

template <typename R>
OncStatus RangeChk(const R& rec, const typename R::PointType& p) {
  // The limit is the same digit count whatever the decimals: with 3 decimals 2,000,000,000 becomes
  // 2,000,000.000.
  const double posMax = 2000000000.0 / std::pow(10.0, rec.StopPosDecimals);
  const double timerMax = rec.StopTimerDecimals == 0 ? 655.35 : 65.535;
  bool ok = p.CmdMethod >= 0 && p.CmdMethod <= 1 && p.StepMode >= 0 && p.StepMode <= 3 &&
            Within(p.StopPos, -posMax, posMax) && Within(p.Speed, -7999.99, 7999.99) &&
            Within(p.StopTimer, 0, timerMax) && p.MCode >= -128 && p.MCode <= 255 && p.MEnable >= 0 &&
            p.MEnable <= 1 && p.MOutTiming >= 0 && p.MOutTiming <= 1;
  if constexpr (kPrdPldIsTq<R>) ok = ok && Within(p.AccelTime, 0, 99999.9) && Within(p.DecelTime, 0, 99999.9);
  return ok ? kOncSuccess : kOncOutOfRange;
}

// ---- Point read ---------------------------------------------------------------------

OncStatus ReadBlock(int station, int count, int first, std::uint8_t* answer, bool tq) {
  // Zeroed for each request, so that a short answer cannot show bytes of the block before it.
  std::memset(answer, 0, kReadAnswerSize);
  return tq ? Onc_PlaceDat_Rd3(station, count, Bcd(first), kReadAnswerSize, answer)
            : Onc_PlaceDat_Rd2(station, count, Bcd(first), kReadAnswerSize, answer);
}

OncStatus WriteBlock(int station, int count, int first, const std::uint8_t* images, std::size_t size, bool tq,
                     std::uint16_t& str) {
  // The length follows the count, so a repeat of a single point sends exactly one image of 16 or
  // 24 bytes.
  const int bytes = static_cast<int>(size) * count;
  str = 0;
  return tq ? Onc_PlaceDat_Wt3(station, count, Bcd(first), bytes, images, &str)
            : Onc_PlaceDat_Wt2(station, count, Bcd(first), bytes, images, &str);
}

// An integer percentage in which the last block gives 100. With 10 points remaining and n 2 it is
// (792 - 10 + 2) * 100 / 792 = 98.
int ProgressValue(int remaining, int n) {
  if (remaining - n <= 0) return 100;
  return ((kProgressScale - remaining + n) * 100) / kProgressScale;
}

template <typename R>
OncStatus AmpRd(const char* stationText, R& rec) {
  PrdTransferProgress progress(rec);
  progress.SetTotal(rec.PointCount);
  int station = 0;
  if (const OncStatus s = PrdStation_OfRow(stationText, station); s != 0) return s;
  SPrdSup_Data setup;
  if (const OncStatus s = OncOf(srvPrd_Set_Rd(setup)); s != 0) return s;

  const int count = rec.Count();
  std::uint8_t answer[kReadAnswerSize];
  for (int top = 1; top <= count;) {
    const int remaining = count - top + 1;
    // An odd count ends with a block of one: five points are read as 1-2, 3-4 and 5.
    const int n = remaining >= kBlockPoints ? kBlockPoints : 1;
    if constexpr (!kPrdPldIsTq<R>) srvPrd_NotifyProgress_Post(ProgressValue(remaining, n));
    const OncStatus status = ReadBlock(station, n, top, answer, kPrdPldIsTq<R>);
    progress.Add(n);
    // Cancellation is tested before the status, so a request that fails after a cancel reports
    // kOncCancelled. AmpWt tests in the opposite order.
    if (progress.Cancelled()) return kOncCancelled;
    if (status != 0) return status;
    // The answer starts with two status bytes, and the images follow from byte 2: at 2 and 18 in
    // the first layout, at 2 and 26 in the second. The check must pass before the images are
    // taken.
    if (const OncStatus e = srvPrd_Onc_STR_ERR_Chk(answer); e != 0) return e;
    for (int k = 0; k < n; ++k)
      TakeImage(rec, answer + 2 + k * ImageSize<R>(), top + k, rec.Points[top - 1 + k]);
    top += n;
  }

  // Cut to 49 bytes on a character boundary by the field.
  PrdSetText(rec.AmpName, PrdAmpName_Now());
  PrdSetText(rec.Station, PrdStation_TextAfterRead(station));
  return kOncSuccess;
}

// ---- Point write --------------------------------------------------------------------

template <typename R>
OncStatus AmpWt(const char*, int sendAll, R& rec) {
  const int count = rec.Count();
  // Counted before anything is sent, because confirmed points lose their Edit along the way.
  int pending = 0;
  for (int i = 0; i < count; ++i)
    if (rec.Points[i].Edit != 0) ++pending;
  PrdTransferProgress progress(rec);
  progress.SetTotal(sendAll ? count : pending);
  int station = 0;
  if (const OncStatus s = PrdStation_Current(station); s != 0) return s;

  constexpr std::size_t kSize = ImageSize<R>();
  OncStatus result = kOncSuccess;  // the first failure of any block
  auto note = [&](OncStatus s) {
    if (result == kOncSuccess) result = s;
  };

  int i = 0;
  while (i < count) {
    auto joins = [&](int k) { return sendAll != 0 || rec.Points[k].Edit != 0; };
    if (!joins(i)) {
      ++i;
      continue;
    }
    // A block of one or two consecutive points whose images could be made; a
    // point whose image cannot be made is never sent.
    std::uint8_t images[kBlockPoints * kSize];
    int first = i, n = 0;
    // A request names only its first point and a count, so a block may hold no gap. If the second
    // of three points cannot be made into an image, the first goes alone and the third starts a
    // new block; if the first fails, `first` simply moves on.
    while (i < count && n < kBlockPoints && joins(i)) {
      auto& p = rec.Points[i];
      const OncStatus made = MakeImage(rec, p, images + n * kSize);
      if (made != 0) {
        p.Error = OncSigned(made);
        note(made);
        progress.Add(1);
        if (n > 0) {
          ++i;
          break;
        }
        first = ++i;
        continue;
      }
      ++n;
      ++i;
    }
    // No image was made, but i has already moved past the points tried, so the outer loop still
    // advances.
    if (n == 0) continue;

    if constexpr (!kPrdPldIsTq<R>) srvPrd_NotifyProgress_Post(ProgressValue(count - first, n));
    std::uint16_t str = 0;
    const OncStatus status = WriteBlock(station, n, first + 1, images, kSize, kPrdPldIsTq<R>, str);
    progress.Add(n);
    // A request that fails outright ends the whole write. The result is still an earlier point's
    // failure if one was noted.
    if (status != 0) {
      note(PrdWrite_Status(status, str));
      return result;
    }
    // The block just sent keeps its Edit flags even if the amplifier took it, so a repeated write
    // sends it again.
    if (progress.Cancelled()) {
      note(kOncCancelled);
      return result;
    }

    // Code 0 confirms the whole block. Edit is cleared only here and in the repeat below, which
    // lets a later write with sendAll 0 carry on with what is left.
    if (PrdStrWord_Code(str) == 0) {
      for (int k = 0; k < n; ++k) {
        rec.Points[first + k].Edit = 0;
        rec.Points[first + k].Error = 0;
      }
      continue;
    }
    // The amplifier refused something: again point by point, so that each
    // point ends with its own code.
    for (int k = 0; k < n; ++k) {
      auto& p = rec.Points[first + k];
      std::uint16_t one = 0;
      // The block's images are still in the buffer, so nothing is converted again. Point numbers
      // count from 1, hence the + 1 on the index.
      const OncStatus s = WriteBlock(station, 1, first + k + 1, images + k * kSize, kSize, kPrdPldIsTq<R>, one);
      if (s != 0) {
        note(PrdWrite_Status(s, one));
        return result;
      }
      const OncStatus e = PrdStrWord_Code(one);
      // A refused point keeps its Edit and the loop goes on to the next one, unlike a failed
      // request above.
      if (e != 0) {
        p.Error = OncSigned(e);
        note(e);
      } else {
        p.Edit = 0;
        p.Error = 0;
      }
    }
  }
  return result;
}

// ---- Flows --------------------------------------------------------------------------

template <typename R>
OncStatus ComRd(const char* path, const char* stationText, R& rec) {
  PrdTransferProgress progress(rec);
  progress.SetTotal(0);
  progress.SetDone(0);
  // Taken before any field changes, since the amplifier branch overwrites identity, decimals and
  // points step by step and can fail between them.
  const auto saved = std::make_unique<R>();
  saved->CopyContents(rec);
  OncStatus status;
  if (!HasStation(stationText)) {
    if constexpr (kPrdPldIsTq<R>) {
      status = OncOf(srvPrd_ItiTqDatFil_Rd(path, rec));
    } else {
      status = OncOf(srvPrd_ItiDatFil_Rd(path, rec));
    }
  } else {
    // Declared in this block so that it outlives the point read below, which works on the link
    // that Check opened.
    PrdAmpSession session;
    Checked c;
    status = Check<R>(Flow::kRead, nullptr, session, c);
    if (status == 0) {
      PrdSetText(rec.Station, PrdStation_Text(c.station));
      PrdSetText(rec.FilePath, "");
      c.condition.CopyIdentity(rec);
      // Set after CopyIdentity, so that the kind settled by Check stands, including a 0 taken as
      // 2.
      rec.ModelKind = c.modelKind;
      rec.FixedCode = kPrdPldFixedCode;
      rec.PointCount = R::kPoints;
      rec.ItemCount = kPrdPldIsTq<R> ? kPrdPldTqItemCount : kPrdPldItemCount;
      // The decimals must be in the record before the point read, because TakeImage puts them into
      // the values it converts.
      rec.StopPosDecimals = c.posDecimals;
      rec.StopTimerDecimals = c.timerDecimals;
      // The point read takes its station from the row the station text names,
      // the direct connection's row 0 on a USB medium.
      const char* pointStation = session.usb() ? "0" : stationText;
      if constexpr (kPrdPldIsTq<R>) {
        status = srvPrd_ItiTqDat_AmpRd(pointStation, rec);
      } else {
        status = srvPrd_ItiDat_AmpRd(pointStation, rec);
      }
    }
  }
  if (status != kOncSuccess) rec.CopyContents(*saved);
  progress.Finish(status);
  return status;
}

template <typename R>
OncStatus ComWt(const char* path, const char* stationText, int sendAll, R& rec) {
  PrdTransferProgress progress(rec);
  progress.SetTotal(0);
  progress.SetDone(0);
  // Old errors are cleared on all points, so a nonzero Error afterwards belongs to this run.
  for (int i = 0; i < rec.Count(); ++i) rec.Points[i].Error = 0;
  OncStatus status = kOncSuccess;
  if (!HasStation(stationText)) {
    if constexpr (kPrdPldIsTq<R>) {
      status = OncOf(srvPrd_ItiTqDatFil_Wt(path, rec));
    } else {
      status = OncOf(srvPrd_ItiDatFil_Wt(path, rec));
    }
    progress.Finish(status);
    return status;
  }

  // Nothing goes out before every point to be sent is known to be in range.
  bool any = false;
  for (int i = 0; i < rec.Count(); ++i) {
    auto& p = rec.Points[i];
    // Points that will not be sent are not checked, so a value out of range in an unedited point
    // does not stop a write with sendAll 0.
    if (sendAll == 0 && p.Edit == 0) continue;
    any = true;
    if (RangeChk(rec, p) != 0) {
      p.Error = OncSigned(kOncOutOfRange);
      status = kOncOutOfRange;
      break;
    }
  }
  if (status == 0 && !any) status = kOncNothingToSend;
  if (status == 0) {
    PrdAmpSession session;
    Checked c;
    status = Check<R>(Flow::kWrite, &rec, session, c);
    // The images are made with the record's decimals, so an amplifier set to others is refused
    // here, before the first point goes out.
    if (status == 0 && (c.posDecimals != rec.StopPosDecimals || c.timerDecimals != rec.StopTimerDecimals))
      status = kOncDecimalsDiffer;
    if (status == 0) {
      if constexpr (kPrdPldIsTq<R>) {
        status = srvPrd_ItiTqDat_AmpWt(stationText, sendAll, rec);
      } else {
        status = srvPrd_ItiDat_AmpWt(stationText, sendAll, rec);
      }
    }
  }
  progress.Finish(status);
  return status;
}

}  // namespace

std::int16_t PrdPld_Range_Chk(const SPrdPld_Data& rec, const SPrdPldPoint_Data& point) {
  return OncSigned(RangeChk(rec, point));
}
std::int16_t PrdPldTq_Range_Chk(const SPrdPldTq_Data& rec, const SPrdPldTqPoint_Data& point) {
  return OncSigned(RangeChk(rec, point));
}

std::int16_t PrdPld_Image_Make(const SPrdPld_Data& rec, const SPrdPldPoint_Data& point, std::uint8_t* image) {
  return OncSigned(MakeImage(rec, point, image));
}
std::int16_t PrdPldTq_Image_Make(const SPrdPldTq_Data& rec, const SPrdPldTqPoint_Data& point, std::uint8_t* image) {
  return OncSigned(MakeImage(rec, point, image));
}
void PrdPld_Image_Take(const SPrdPld_Data& rec, const std::uint8_t* image, int n, SPrdPldPoint_Data& point) {
  TakeImage(rec, image, n, point);
}
void PrdPldTq_Image_Take(const SPrdPldTq_Data& rec, const std::uint8_t* image, int n, SPrdPldTqPoint_Data& point) {
  TakeImage(rec, image, n, point);
}

// The ComRd and ComWt templates reach the points through the exported AmpRd and AmpWt services
// below, so a whole flow and a direct call share the same entry points.
OncStatus srvPrd_ItiDat_ComRd(const char* path, const char* station, SPrdPld_Data& rec) {
  return ComRd(path, station, rec);
}
OncStatus srvPrd_ItiTqDat_ComRd(const char* path, const char* station, SPrdPldTq_Data& rec) {
  return ComRd(path, station, rec);
}
OncStatus srvPrd_ItiDat_ComWt(const char* path, const char* station, int sendAll, SPrdPld_Data& rec) {
  return ComWt(path, station, sendAll, rec);
}
OncStatus srvPrd_ItiTqDat_ComWt(const char* path, const char* station, int sendAll, SPrdPldTq_Data& rec) {
  return ComWt(path, station, sendAll, rec);
}
OncStatus srvPrd_ItiDat_AmpRd(const char* station, SPrdPld_Data& rec) { return AmpRd(station, rec); }
OncStatus srvPrd_ItiTqDat_AmpRd(const char* station, SPrdPldTq_Data& rec) { return AmpRd(station, rec); }
OncStatus srvPrd_ItiDat_AmpWt(const char* station, int sendAll, SPrdPld_Data& rec) {
  return AmpWt(station, sendAll, rec);
}
OncStatus srvPrd_ItiTqDat_AmpWt(const char* station, int sendAll, SPrdPldTq_Data& rec) {
  return AmpWt(station, sendAll, rec);
}

// The station text is ignored, as Check takes the station of the current row. Both outputs keep
// their old values on failure.
OncStatus srvPrd_ItiAtt_AmpRd(const char*, std::uint16_t& posDecimals, std::uint16_t& timerDecimals) {
  PrdAmpSession session;
  Checked c;
  const OncStatus status = Check<SPrdPld_Data>(Flow::kAttributes, nullptr, session, c);
  if (status == 0) {
    posDecimals = c.posDecimals;
    timerDecimals = c.timerDecimals;
  }
  return status;
}
