#pragma once
// The USB driver module of the library and its host process, as the original
// platform runs them beside the library ("KTUSB.DLL" in "PORTHOST.EXE"). Here
// the built-in emulator or a configured device takes the driver's place, so
// there is no such process, unless the setting V9_QLI_USB_DRIVER gives the
// product version that the driver module reports (for example "2, 0, 0, 1"):
// then a stand-in host process with that module is presented through the
// platform's process queries (platform/win/process.h).
namespace qli {

constexpr const char* kUsbDriverHostName = "PORTHOST.EXE";
constexpr const char* kUsbDriverModuleName = "KTUSB.DLL";
constexpr const char* kUsbDriverVersionQuery = "\\StringFileInfo\\041104b0\\ProductVersion";

// Makes the stand-in host process match the setting: presented with the
// setting's version, or withdrawn when the setting is not there.
void SyncUsbDriverStandIn();

}  // namespace qli
