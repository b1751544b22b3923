/*
 * Turns a file number into a full path below the program folder. Numbers in the temporary range
 * branch off first, because they create a file on disk and give a different name on each call; the
 * other numbers go through one fixed table, whose entry also decides whether the name gets the
 * language id and the RSC folder. Paths are built anew on each call and nothing is cached, so a
 * table path follows the language that is current at that moment. On failure the caller's string
 * keeps its old content and the log gets a line.
 */
#include "link/files/file_ids.h"

#include "link/core/debug_log.h"
#include "link/core/status.h"
#include "link/texts/languages.h"
#include "platform/win/paths.h"

namespace {

enum class Where { kBase, kRsc };

// The name points to a string literal, so an entry can be returned by value and nobody has to free
// it. When the name is null, the folder value means nothing.
struct Entry {
  const char* name;
  Where where;
};

// The file of an identifier; name null when the identifier names no file.
Entry Lookup(int id) {
  // Stacked labels let several numbers share one file, as 40 and 60 do. The numbers 90 to 92 have
  // no case here because FullPath handles them before it asks this table.
  switch (id) {
    case 0: return {"V9_SERVO.SET", Where::kBase};
    case 1: return {"Motiq.INI", Where::kBase};
    case 11: return {"TMP_VEL.SDP", Where::kBase};
    case 12: return {"TMP_ROR.SDP", Where::kBase};
    case 13: return {"TMP_LIN.SDP", Where::kBase};
    case 20: return {"SDP_DSP.TBL", Where::kBase};
    case 31: return {"TMP_VEL.SYP", Where::kBase};
    case 32: return {"TMP_ROR.SYP", Where::kBase};
    case 33: return {"TMP_LIN.SYP", Where::kBase};
    case 40:
    case 60: return {"SYP_DSP.TBL", Where::kBase};
    case 50: return {"PLD_TMP.TBL", Where::kBase};
    case 52: return {"PLD_LIN.TBL", Where::kBase};
    case 54: return {"PLD_LINS.TBL", Where::kBase};
    case 55: return {"PVD_TMP.TBL", Where::kBase};
    case 70: return {"prd9", Where::kBase};
    case 80: return {"SDP_MAE.DAT", Where::kBase};
    case 81: return {"SYP_MAE.DAT", Where::kBase};
    case 82: return {"PLD_MAE.DAT", Where::kBase};
    case 96: return {"PRDCOM1.IL", Where::kBase};
    case 97: return {"PRDCOM2.IL", Where::kBase};
    case 98: return {"PRDCOM3.IL", Where::kBase};
    case 99: return {"PRDCOM4.IL", Where::kBase};
    case 100: return {"PRDCOM5.IL", Where::kBase};
    case 101: return {"PRDCOM6.IL", Where::kBase};
    case 102: return {"PRDCOM7.IL", Where::kBase};
    case 103: return {"PRDCOM8.IL", Where::kBase};
    case 104: return {"ONC_COMM.IL", Where::kBase};
    case 105: return {"QUIVR_TR.IL", Where::kBase};
    case 121:
    case 141: return {"SDP_GVEL.TBL", Where::kBase};
    case 122:
    case 142: return {"SDP_GROR.TBL", Where::kBase};
    case 123:
    case 143: return {"SDP_GLIN.TBL", Where::kBase};
    case 300: return {"V9_SERVO.CON", Where::kBase};
    case 500: return {"V9_SDP00.TBL", Where::kRsc};
    case 501: return {"V9_SDP01.TBL", Where::kRsc};
    case 502: return {"V9_SDP02.TBL", Where::kRsc};
    case 503: return {"V9_SDP03.TBL", Where::kRsc};
    case 510: return {"V9_SDP10.TBL", Where::kRsc};
    case 511: return {"V9_SDP11.TBL", Where::kRsc};
    case 520: return {"V9_SDP20.TBL", Where::kRsc};
    case 521: return {"V9_SDP21.TBL", Where::kRsc};
    case 522: return {"V9_SDP22.TBL", Where::kRsc};
    case 523: return {"V9_SDP23.TBL", Where::kRsc};
    case 700:
    case 701: return {"V9_SCP00.TBL", Where::kRsc};
    case 710:
    // Unlike 700 and 701, the numbers 710 to 721 lie in the base folder, so their names get no
    // language id.
    case 711: return {"V9_SCP10.TBL", Where::kBase};
    case 720:
    case 721: return {"V9_SCP20.TBL", Where::kBase};
    case 1000: return {"MOTIQ.TXT", Where::kBase};
    case 1001: return {"MOTIQ.ONC", Where::kBase};
    case 1002: return {"@PRDACS.TMP", Where::kBase};
    case 1003: return {"ONCAPI.DBG", Where::kBase};
    case 1004: return {"MON_DBG.TXT", Where::kBase};
    case 1010: return {"PRDLOG.VEL", Where::kBase};
    case 1011: return {"PRDLOG.ROR", Where::kBase};
    case 1012: return {"PRDLOG.LIN", Where::kBase};
    case 1013: return {"PRDLOG.DL0", Where::kBase};
    case 1014: return {"PRDLOG.DL1", Where::kBase};
    case 1015: return {"PRDLOG.DL2", Where::kBase};
    case 1016: return {"PRDLOG.DL3", Where::kBase};
    case 1017: return {"PRDLOG.DL4", Where::kBase};
    case 1018: return {"PRDLOG.DL5", Where::kBase};
    case 1019: return {"PRDLOG.TBD", Where::kBase};
    case 1020: return {"PRDLOG.APR", Where::kBase};
    case 1021: return {"PRDLOG.APW", Where::kBase};
    case 1030: return {"MOTIQ.TIM", Where::kBase};
    case 1040: return {"NETWORK.DEF", Where::kBase};
    case 1050: return {"V9_MN2AL.TBL", Where::kRsc};
    default: return {nullptr, Where::kBase};
  }
}

// A file in the base folder. The join looks at characters, not bytes: a
// folder whose name ends in a double-byte character with the trail byte 5C
// does not end in a separator.
std::string InBaseFolder(std::string_view name) { return win::PathJoin(win::ProgramFolder(), name); }

// A new unique temporary name: "<prefix>XXXX.TMP" with the extension appended.
// The empty reservation file is renamed to the result, so the name stays taken
// and nothing is left behind under the reservation name.
std::string TempPath(const char* prefix, const char* extension) {
  std::string reserved = win::TempFileName(win::ProgramFolder(), prefix);
  if (reserved.empty()) return {};
  // The extension is added after the ".TMP", not put in its place: a name ending in ".TMP" becomes
  // one ending in ".TMP.v9p". The kind check looks at the last four characters and so still sees
  // ".v9p".
  std::string result = reserved + extension;
  if (!win::MoveFileReplace(reserved, result)) {
    // Without this, each failed rename would leave an empty file in the program folder.
    win::DeleteFile(reserved);
    return {};
  }
  // The empty file now belongs to the caller; nothing here deletes it later.
  return result;
}

OncStatus RscPath(std::string_view name, std::string& path) {
  std::string file(name);
  // The id is inserted into a copy of the bare name, before the folder is put in front of it.
  CICMCountry().AddLangIDToFileName(file);
  path = InBaseFolder("RSC/" + file);
  return kOncSuccess;
}

OncStatus FullPath(int id, std::string& path) {
  // The subtraction below needs the three numbers to be consecutive and both arrays to be in their
  // order: 91 gives index 1, hence "SypTemp" and ".syp".
  if (id >= kPrdFileTempSdp && id <= kPrdFileTempPld) {
    static const char* const prefixes[] = {"SdpTemp", "SypTemp", "PldTemp"};
    static const char* const extensions[] = {".v9p", ".syp", ".v9l"};
    std::string temp = TempPath(prefixes[id - kPrdFileTempSdp], extensions[id - kPrdFileTempSdp]);
    if (temp.empty()) {
      srvPrd_Onc_Log_Wt("srvPrd_FullPath_Get()", -1);
      return kOncInvalid;
    }
    path = temp;
    return kOncSuccess;
  }
  const Entry entry = Lookup(id);
  // This test must come before the folder test, since an unknown number also carries kBase.
  if (entry.name == nullptr) {
    srvPrd_Onc_Log_Wt("srvPrd_FullPath_Get()", -1);
    return kOncInvalid;
  }
  if (entry.where == Where::kRsc) return RscPath(entry.name, path);
  path = InBaseFolder(entry.name);
  return kOncSuccess;
}

}  // namespace

std::int16_t srvPrd_RscPath_Get(std::string_view name, std::string& path) { return OncSigned(RscPath(name, path)); }

// With 90 to 92, ask once and keep the path, as a second call creates another file.
std::int16_t srvPrd_FullPath_Get(int id, std::string& path) { return OncSigned(FullPath(id, path)); }
