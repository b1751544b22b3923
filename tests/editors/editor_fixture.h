#pragma once
// The parameter editor over the real link to the in-process emulated
// amplifier, in a private program folder with the definition tables, the
// language modules and the transfer clips, on the headless backend
// (tests/uikit/link_ui_fixture.h), with a serial link and three stations.
#include <gtest/gtest.h>

#include <string>

#include "editors/prm_data_set.h"
#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "emulator/handlers_params.h"
#include "link/parameters/parameter_transfer.h"
#include "tests/link/parameters/parameter_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/uikit/link_ui_fixture.h"

class EditorTest : public LinkUiTest<ParaFolderTest> {
 protected:
  void SetUp() override {
    LinkUiTest::SetUp();
    // A serial link without a device (the built-in emulator), direct.
    Setup(1);
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n999,0,\n005,0,five\n");
  }

  // The setup file with the medium (0 USB, 1 serial).
  void Setup(int medium) {
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n" + std::to_string(medium) +
                              "\n0\n1,254,0,0\n\n\n0\n0\n");
  }
  void Settings(const std::string& motiq) { Write("Motiq.INI", "[Motiq]\n" + motiq); }

  static void Fault(const char* text) { Amp().SetFault(*emu::ParseFault(text)); }
  // The emulated amplifier's value of parameter n.
  static double AmpValue(int n) {
    emu::AmpState s = Amp().State();
    const auto v = emu::ParamValue(s, n);
    return v ? *v : -1e300;
  }
  // A shown (or, with `to`, any) defined, writable parameter from `from` on
  // whose value may rise by one step.
  static int Editable(const CPrmNewDataSet& set, int from = 1, int to = kPrdParaShownCount) {
    for (int n = from; n <= to; ++n) {
      const auto& p = set.GetParam(n);
      if (p.Attr != 0 && !p.IsHex() && p.Value + 1 <= p.Max && n != kPrdParaWriteProhibit) return n;
    }
    return -1;
  }
  // Parameter writes (command 0x51 of a parameter kind) the amplifier received.
  static int ParamWrites() {
    int n = 0;
    for (const auto& r : Amp().Requests())
      if (r.size() >= 20 && r[10] == 0x51 && r[16] >= 0x21 && r[16] <= 0x27) ++n;
    return n;
  }
};
