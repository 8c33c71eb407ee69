#pragma once
// What the video reader and writer share about the video library itself:
// set up once per process, its console output kept off standard error, and
// the last thing it said on this thread, for messages.

#include <string>

// Idempotent and safe from any thread: routes the library's log into
// ofVideoLibraryLastWords and caps any single allocation of the library (a
// damaged file cannot make it ask for gigabytes at once).
void ofEnsureVideoLibrary();

// " (what the library said last on this thread)", or "" when it said nothing
// since the last clear.
std::string ofVideoLibraryLastWords();
void ofVideoClearLibraryLastWords();
