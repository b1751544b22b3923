#pragma once
// How an editor's document closes. With nothing unsaved and nothing unsent it
// closes unasked; otherwise the close dialog asks, preset with what is
// missing, and the send to the amplifier and the save to a file that the user
// keeps chosen must both succeed, or the document stays open (closing it
// would lose the changes).
//
// Threads: user-interface thread only (the transfers wait in their dialog).
#include <functional>
#include <string>

namespace fw {
class CDocument;
}

// The name the close dialog shows for a document: its file's name, else its
// title up to the first blank.
std::string UieCloseDialogName(const fw::CDocument& doc);

// What one document brings to its close.
struct UieDocClose {
  bool modified = false;  // changes not saved to a file
  bool pending = false;   // changes the amplifier has not received
  // The station a send goes to, asked only when the user keeps the send; 0
  // when there is none.
  std::function<int()> station;
  // Sends the changes: 0 or a status; `refused` set when the user refused a
  // question on the way (nothing was sent, the refusal was the answer).
  std::function<int(int station, bool* refused)> send;
  // Tells a successful save (11050); a failed one has told its cause.
  bool tell_save = false;
};

// The document's SaveModified: true when it may close.
bool UieSaveModified(fw::CDocument& doc, const UieDocClose& close);
