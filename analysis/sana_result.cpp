/*
 * Holds the single result store and allocates or frees its three arrays together, so that after
 * either call all three are there or none is.
 */
#include "analysis/sana_result.h"

#include <new>

namespace {

void SanaClearSettings(SSanaResult_Data& s) {
  s.nMode = s.nTorque = s.nStroke = s.nNotch = s.nReserved = 0;
  s.nGraphPoints = 0;
}

std::unique_ptr<double[]> SanaZeroedArray() {
  std::unique_ptr<double[]> a(new (std::nothrow) double[kSanaArraySize]);
  if (a)
    for (int i = 0; i < kSanaArraySize; ++i) a[i] = 0.0;
  return a;
}

}  // namespace

SSanaResult_Data& SanaResult() {
  static SSanaResult_Data store;
  return store;
}

bool SanaResult_Allocate(SSanaResult_Data& s) {
  s.pdFreq.reset();
  s.pdGain.reset();
  s.pdPhase.reset();
  SanaClearSettings(s);
  s.pdFreq = SanaZeroedArray();
  s.pdGain = SanaZeroedArray();
  s.pdPhase = SanaZeroedArray();
  if (!s.pdFreq || !s.pdGain || !s.pdPhase) {
    SanaResult_Release(s);
    return false;
  }
  // nPoints is the caller's to set before the call; only a failed allocation changes it here.
  s.nGraphPoints = s.nPoints;
  return true;
}

void SanaResult_Release(SSanaResult_Data& s) {
  s.nPoints = 0;
  s.pdFreq.reset();
  s.pdGain.reset();
  s.pdPhase.reset();
  SanaClearSettings(s);
}
