// A source description proposed for a users file from its bytes alone: the
// framing of its records, the fields of a sample of them and the slot each
// feeds, written as a WC40.DES whose every line says what was found, and
// judged by the layout check over the same sample.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "describe/security.h"
#include "layout_signals.h"
#include "source_bytes.h"

// Records read at most for the sample.
inline constexpr std::uint64_t DEFAULT_SAMPLE = 5000;
// The sample's bodies together take at most this much memory.
inline constexpr std::uint64_t SAMPLE_BYTES = 64ull << 20;

struct ProposalInput {
  std::string name;                     // the users file, as the comments name it
  std::uint64_t most = DEFAULT_SAMPLE;  // records read at most
  // WCSEC.DES as read, or null without it.
  const SecurityTable* security = nullptr;
  // Told the records read so far and the records to read.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

struct Proposal {
  bool found = false;
  std::string failure;  // why there is no record structure
  std::string text;     // the description, CR LF line ends
  // The lines marked GUESS: their number in the text, the line without its
  // comment, and why it is a guess.
  struct Guess {
    std::size_t line;
    std::string setting;
    std::string why;
  };
  std::vector<Guess> guesses;
  // What keeps the layout check's verdict on it from "fits and looks right".
  std::vector<std::string> doubts;
  Layout layout{};
  std::uint64_t records = 0;  // in the file
  std::uint64_t read = 0;     // of them, in the sample
};

// Reads the file through `source` and proposes its description.
Proposal propose_layout(SourceBytes& source, const ProposalInput& input);
