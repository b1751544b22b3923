#pragma once
// How the documents of the frequency windows (the FFT window's, the servo
// analysis's) save under a name: the CSV export when the name's extension
// says CSV, else the window's own file form.
//
// Threads: user-interface thread only.
#include <functional>

namespace fw {
class CDocument;
}  // namespace fw

// The save of `doc` under `path`: `export_csv` when the file name's extension
// holds "CSV" or "csv"; else the document's own form through its Serialize
// (message IDS_SAVE_WRONG_EXTENSION first when the extension holds neither
// `own_upper` nor `own_lower`), written whole beside the file and renamed over
// it, so a failed save keeps the old file; then the document is unmodified.
// False when the save failed (the user has been told).
bool SpectrumSaveDocument(fw::CDocument& doc, const char* path, const char* own_upper, const char* own_lower,
                          const std::function<bool()>& export_csv);
