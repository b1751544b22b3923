#include "platform/fw/qt/fonts.h"

#include <QFontMetrics>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/fw/qt/text.h"

namespace fw::qt {

namespace {

constexpr const char16_t* kGothicP = u"IPAPGothic";
constexpr const char16_t* kGothic = u"IPAGothic";
constexpr const char16_t* kMinchoP = u"IPAPMincho";
constexpr const char16_t* kMincho = u"IPAMincho";

struct Substitute {
  const char16_t* face;  // spaces removed, full-width Latin folded, lower case
  const char16_t* family;
};

// The faces the original platform offers, by what they look like.
constexpr Substitute kSubstitutes[] = {
    {u"msp\u30B4\u30B7\u30C3\u30AF", kGothicP},   // ＭＳ Ｐゴシック
    {u"ms\u30B4\u30B7\u30C3\u30AF", kGothic},     // ＭＳ ゴシック
    {u"msp\u660E\u671D", kMinchoP},               // ＭＳ Ｐ明朝
    {u"ms\u660E\u671D", kMincho},                 // ＭＳ 明朝
    {u"mspgothic", kGothicP},
    {u"msgothic", kGothic},
    {u"mspmincho", kMinchoP},
    {u"msmincho", kMincho},
    {u"msuigothic", kGothicP},
    {u"msshelldlg", kGothicP},
    {u"msshelldlg2", kGothicP},
    {u"mssansserif", kGothicP},
    {u"microsoftsansserif", kGothicP},
    {u"system", kGothicP},
    {u"tahoma", kGothicP},
    {u"meiryo", kGothicP},
    {u"meiryoui", kGothicP},
    {u"\u30E1\u30A4\u30EA\u30AA", kGothicP},      // メイリオ
    {u"ms\u30B7\u30A7\u30EB\u30C0\u30A4\u30A2\u30ED\u30B0", kGothicP},
};

QString Fold(const QString& face) {
  QString out;
  for (QChar c : face) {
    char16_t u = c.unicode();
    if (u == u' ' || u == 0x3000) continue;
    if (u >= 0xFF01 && u <= 0xFF5E) u = static_cast<char16_t>(u - 0xFF01 + 0x21);  // full-width Latin
    out += QChar(u).toLower();
  }
  return out;
}

using MetricsKey = std::tuple<QString, int, int, bool, int>;

// What is kept of a font: its metrics, and its base units once asked for.
struct Measured {
  std::unique_ptr<QFontMetrics> metrics;
  std::optional<CSize> base_units;
};

std::mutex g_mu;
std::map<MetricsKey, Measured>& Cache() {
  static auto* cache = new std::map<MetricsKey, Measured>;
  return *cache;
}

// A font's measures, kept: measuring is asked for often with few fonts (each
// dialog of a template asks its font's base units again).
Measured& MeasuredOf(const LOGFONT& lf) {
  const QFont f = ToQFont(lf);
  MetricsKey key{f.family(), f.pixelSize(), f.weight(), f.italic(), f.stretch()};
  auto& cache = Cache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() > 256) cache.clear();
  return cache.emplace(key, Measured{std::make_unique<QFontMetrics>(f), std::nullopt}).first->second;
}

}  // namespace

QString SubstituteFace(std::string_view cp932_face) {
  const QString face = ToQ(cp932_face);
  const QString folded = Fold(face);
  if (folded.isEmpty()) return QString::fromUtf16(kGothicP);
  for (const Substitute& s : kSubstitutes)
    if (folded == QString::fromUtf16(s.face)) return QString::fromUtf16(s.family);
  return face;
}

QFont ToQFont(const LOGFONT& lf) {
  const QString family = SubstituteFace(lf.lfFaceName);
  QFont f(family);
  const bool serif = family.contains(u"Mincho") || (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN;
  f.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
  int h = lf.lfHeight ? lf.lfHeight : -12;
  // A positive height counts the internal leading; the Japanese faces here
  // carry about one pixel in thirteen.
  const int px = h < 0 ? -h : std::max(1, static_cast<int>(std::lround(h * 12.0 / 13.0)));
  f.setPixelSize(std::max(1, px));
  const int weight = lf.lfWeight > 0 ? std::clamp(lf.lfWeight, 100, 900) : 400;
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic);
  f.setUnderline(lf.lfUnderline);
  f.setStrikeOut(lf.lfStrikeOut);
  if (lf.lfWidth > 0) {
    // The average width asked for against the face's own (half the height).
    const double natural = std::max(1.0, px / 2.0);
    f.setStretch(std::clamp(static_cast<int>(std::lround(lf.lfWidth * 100.0 / natural)), 1, 4000));
  }
  return f;
}

QFont DefaultGuiFont() {
  LOGFONT lf;
  lf.lfHeight = -12;
  lf.lfFaceName = "";
  return ToQFont(lf);
}

CSize MeasureText(const LOGFONT& lf, std::string_view cp932) {
  std::lock_guard lock(g_mu);
  const QFontMetrics& fm = *MeasuredOf(lf).metrics;
  const QString s = ToQ(cp932);
  return {fm.horizontalAdvance(s), fm.height()};
}

CSize BaseUnits(const LOGFONT& lf) {
  std::lock_guard lock(g_mu);
  Measured& m = MeasuredOf(lf);
  if (!m.base_units) {
    const int w = m.metrics->horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m.base_units = CSize{(w / 26 + 1) / 2, m.metrics->height()};
  }
  return *m.base_units;
}

}  // namespace fw::qt
