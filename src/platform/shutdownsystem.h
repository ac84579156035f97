#pragma once

// Asks the system to end the session: 1 switch off, 2 restart, 3 log the user off.
// Never forced, so the login manager's inhibitors and the desktop's applications
// can still refuse or delay it. Logging off asks the desktop's session manager; where
// none answers, it is refused (never a forced end of the session). Returns whether
// the request was accepted; any other kind returns false without doing anything.
//
// With the environment variable ORDOVIX_SHUTDOWN_LOG set to a file name, the kind is
// appended to that file as one line instead, and nothing is sent to the system; the
// result is then whether the line could be written.
bool ShutdownSystem(int kind);
