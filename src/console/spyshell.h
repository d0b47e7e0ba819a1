// The sysop's shell on the spy's terminal: a shell on a pty, relayed to
// the spy that has the sysop's keys, while the door waits.
#pragma once

namespace lotrin {

struct Console;

// Runs a shell on a pty relayed to the sysop's spy until it exits or the
// spy goes; false when there is no spy for it.
bool SpyRunShell(Console& c);

}  // namespace lotrin
