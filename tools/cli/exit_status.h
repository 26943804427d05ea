// The exit statuses of the tools, one meaning each whichever tool gives it.
#pragma once

// Done; for the check and the proposal, all fits and looks right.
inline constexpr int STATUS_FINE = 0;
// A file cannot be used, or the converter would refuse it.
inline constexpr int STATUS_FAILED = 1;
// Usable, but something looks wrong.
inline constexpr int STATUS_DOUBTFUL = 2;
// A command line the tool cannot use: a wrong option, operand or number
// (the BSD convention that most command-line tools keep).
inline constexpr int STATUS_USAGE = 64;
