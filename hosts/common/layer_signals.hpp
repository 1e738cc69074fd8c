#pragma once
// The private layer removed when a signal ends the process: a handler for every signal
// whose default action ends it, installed where nothing else handles that signal yet.
// The handler removes the run's own layer (the user's directory of layers, shared with
// other runs, stays) and the files being written beside the user's (a commit's new file, a
// numbered snap), async-signal-safe, and ends the process as the signal would. Hosts that
// install handlers of their own call platform::RemoveLayerNow() and
// platform::RemovePendingFilesNow() there.

namespace host_common {

// `leave_int_and_term`: SIGINT and SIGTERM stay unhandled here (the window host's library
// turns them into a close of the window, which ends the program normally).
void RemoveLayerOnEndingSignals(bool leave_int_and_term);

// Gives SIGINT and SIGTERM back to their default action where these handlers hold them,
// so that a host's library that takes only unhandled signals (the window's) takes them:
// until then, while the pack is listed, they remove the layer as the others do.
void HandOverIntAndTerm();

}  // namespace host_common
