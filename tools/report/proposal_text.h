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

// `tool` names the program in the first comment, `name` the users file;
// `size` is the file's.
ProposalText proposal_text(const Proposal& p, const char* tool, const std::string& name,
                           std::uint64_t size);

// Why there is no proposal, for a file's error line.
std::string proposal_failure(const Proposal& p);
