// A proposed description as WC40.DES text, every line with a comment that
// says what was found and why, the doubtful ones marked GUESS; and why no
// proposal could be made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "proposal/layout_proposal.h"

struct ProposalText {
  std::string text;  // the description, CR LF line ends
  // The lines marked GUESS: their number in the text, the line without its
  // comment, and why it is a guess.
  struct Guess {
    std::size_t line;
    std::string setting;
    std::string why;
  };
  std::vector<Guess> guesses;
};

// The columns a line takes at most, unless the terminal's width says
// otherwise; a line of WC40.DES holds no more than the widest.
inline constexpr std::size_t LINE_WIDTH = 80;
inline constexpr std::size_t NARROWEST = 40;
inline constexpr std::size_t WIDEST = 256;

// `tool` names the program in the first comment, `name` the users file;
// `size` is the file's. A comment too long for `width` columns goes on
// comment lines of its own.
ProposalText proposal_text(const Proposal& p, const char* tool, const std::string& name,
                           std::uint64_t size, std::size_t width = LINE_WIDTH);

// `line` cut at blanks into lines of at most `width` columns, each after
// the first beginning with `continuation`; a word longer than a line is
// cut where the line ends.
std::vector<std::string> wrapped(const std::string& line, std::size_t width,
                                 const std::string& continuation);

// Why there is no proposal, for a file's error line.
std::string proposal_failure(const Proposal& p);
