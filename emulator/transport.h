#pragma once
// The emulator as a transport of the communication library: registered under
// qli::kEmulatorTransport, each link it opens is served by the in-process
// amplifier (InProcessAmplifier) over a socket pair, on a thread of its own that
// ends when the link closes. The thread tells the library each request it
// leaves unanswered or answers with a spoilt frame (qli::Stream::silence_fd).
// The library's time-out holds for it as for any peer. Programs that want it
// as the built-in peer (links whose device is not configured) link the object
// library v9emu_builtin, which registers it at start-up.
namespace emu {

// Registers the in-process emulator; again replaces the registration.
void RegisterTransport();

}  // namespace emu
