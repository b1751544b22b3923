#pragma once
// The servo analysis's one result store, shared by its document, its view,
// the measurement thread and the analysis: the frequency, gain and phase of
// the result's entries, the excitation settings it was measured with, whether
// it changed since it was saved or read, and the measurement's run state.
// There is at most one servo analysis document, so one store serves it.
//
// Entries 0 to 6 of the three arrays are 0.0 and are not points; entries 7 to
// 485 are the 479 points of a result. nPoints is 0 (no result) or 486.
//
// Threads: nRunState is the one field the measurement thread reads and writes
// itself (atomic). Every other field, the arrays and their contents are read
// and written on the user-interface thread only: the thread publishes a result
// and the settings it took by running that code on the user-interface thread
// (fw::RunOnUiThread), so the graph, which draws the arrays by address, never
// sees them half written.
#include <atomic>
#include <cstdint>
#include <memory>

// Entries of the arrays, and those that are points.
constexpr int kSanaArraySize = 1024;
constexpr int kSanaEntries = 486;
constexpr int kSanaFirstPoint = 7;
constexpr int kSanaPoints = kSanaEntries - kSanaFirstPoint;  // 479

// The measurement's run state.
constexpr std::int32_t kSanaIdle = 0, kSanaRunning = 1, kSanaStopRequested = 2, kSanaDataError = 3;

struct SSanaResult_Data {
  std::int32_t nPoints = 0;       // 0: no result; 486 after an analysis or a file read
  std::int32_t nGraphPoints = 0;  // copy of nPoints whose address the graph reads as its point count
  std::unique_ptr<double[]> pdFreq;   // [Hz], kSanaArraySize
  std::unique_ptr<double[]> pdGain;   // [dB]
  std::unique_ptr<double[]> pdPhase;  // [deg]
  std::int32_t nMode = 0;      // 0 normal, 1 up-down
  std::int32_t nTorque = 0;    // excitation torque [%]
  std::int32_t nStroke = 0;    // allowed stroke [rev]
  std::int32_t nNotch = 0;     // notch filters during the excitation: 0 disabled, 1 enabled
  std::int32_t nReserved = 0;  // a fifth setting kept from a file
  std::int32_t bModified = 0;  // 1 after an analysis, 0 after a save or a read
  std::atomic<std::int32_t> nRunState{kSanaIdle};
};

// The process's store (it outlives every servo analysis document).
SSanaResult_Data& SanaResult();

// Releases the arrays, clears the settings (nMode to nReserved) and
// nGraphPoints, allocates the three arrays zeroed and copies nPoints into
// nGraphPoints. False (and nPoints 0) when an array cannot be had.
bool SanaResult_Allocate(SSanaResult_Data& store);
// nPoints 0, the arrays released, the settings and nGraphPoints cleared.
void SanaResult_Release(SSanaResult_Data& store);
