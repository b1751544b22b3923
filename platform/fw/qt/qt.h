#pragma once
// The Qt presentation of the window model: real windows on a display.
//
// The loader shell chooses it at start when a display is there (or
// QT_QPA_PLATFORM names a platform), and the headless presentation otherwise:
//   if (fw::qt::DisplayAvailable() && fw::qt::InstallBackend(&argc, argv)) ...
// or loads the library by name (libv9fw_qt.so), which exports with C linkage
//   fw::Backend* V9BackendCreate(int* argc, char** argv);  // null when it cannot start
//   void V9BackendDestroy(fw::Backend* backend);
// (those make the backend and the system clipboard; the caller installs it
// with fw::SetBackend). The model's loops wait in the backend, which runs
// Qt's events meanwhile; the user-interface thread is the thread that
// installs it. This header needs no Qt.
#include <functional>
#include <string>

#include "platform/fw/backend.h"

namespace fw {
class CWnd;
}

namespace fw::qt {

// A display to show windows on: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
bool DisplayAvailable();

// Makes the Qt application (unless there is one), the backend and the system
// clipboard, and installs them. False when Qt cannot start.
bool InstallBackend(int* argc = nullptr, char** argv = nullptr);
// Back to the quiet default and the in-process clipboard.
void UninstallBackend();
bool Installed();

// The backend without installing it (the loader's library entry); null when Qt cannot start.
Backend* CreateBackend(int* argc, char** argv);
void DestroyBackend(Backend* backend);

// ---- For tests and the shell
// Brings every widget up to date with the model and lets Qt lay out and paint.
void Sync();
// Handles pending Qt events once (no model work).
void ProcessEvents();
// Renders a window (a top-level one with its menu bar, and a dialog that draws
// its own frame with that frame and title bar) into a PNG file (UTF-8 path).
bool SaveScreenshot(CWnd* wnd, const std::string& png_path);
// Runs `fn` with each modal loop of the model as it starts (the dialog is
// shown and up to date); null to stop.
void SetModalObserver(std::function<void(CWnd*)> fn);
// The widget of a window (a QWidget*, as void* so that this header needs no Qt).
void* WidgetOf(CWnd* wnd);

// ---- Print jobs into files (tests, and a user without a printer)
// The next print job, printed or previewed, is written to a PDF file (UTF-8
// path) without a dialog: A4, landscape when the job's page is wider than
// high, one PDF page per page of the job.
void PrintNextJobToPdf(const std::string& pdf_path);
// The next print job writes page `page` (from 0) as its preview shows it (the
// whole sheet, white, 150 dots per inch) to a PNG file, without a dialog.
void PreviewNextJobToPng(const std::string& png_path, int page = 0);
// Whether the last job sent to a file was written (false: no pages, no such
// page, or the file could not be written).
bool LastJobFileWritten();

}  // namespace fw::qt
