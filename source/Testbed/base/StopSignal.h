// Stop signals: SIGINT and SIGTERM ask a run to stop at its next whole record, and a closed
// pipe is a failed write rather than a silent death.
//
// The handler only notes the signal; whatever runs reads the note where it can stop cleanly
// (the script cursor between frames and lines, the live window between pictures, the check
// between the steps its child reports) and ends as its one refusal says: the outputs
// complete, a line saying where it stopped, exit 130 for SIGINT and 143 for SIGTERM.
//
// A plug-in call that never returns cannot be stopped by a note: the second signal ends the
// process at once, the default way (the shell sees 130 or 143 all the same). The draw log
// then keeps the whole records written so far: it is only ever written in batches of whole
// records, and a write to a file is not cut by a caught signal. Ending a child process of the
// check or of a probe with the testbed is the helper-process code's (loader/HelperProcess.h:
// StopHelpers, handed to OnStopSignal by the program).
#pragma once

#include <string>

#include "Refusal.h"

namespace testbed {

// Installs the handlers of SIGINT and SIGTERM and ignores SIGPIPE (a write to a closed pipe
// then fails with EPIPE, which the writer reports). Called once by a program, before it
// runs anything; what it starts inherits SIGPIPE ignored and the other two as default.
void CatchStopSignals();

// Also runs `action` (async-signal-safe: it only stops what it must) in the handler of the
// first stop signal: the program hands it the helper processes' stop, so that a check whose
// child hangs in a plug-in call stops at once, not at the call's time limit.
void OnStopSignal(void (*action)(int signal));

// The signal that asked the program to stop (SIGINT or SIGTERM), or 0 while none has.
int StopSignal();

// The refusal of a run stopped by `signal`: "stopped by SIGINT (Interrupt) WHERE", of kind
// Interrupted (exit 130) or Terminated (exit 143).
Refusal StoppedBy(int signal, const std::string& where);

}  // namespace testbed
