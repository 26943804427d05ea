// A source description proposed for a users file from its bytes alone: the
// framing of its records, the fields of a sample of them and the slot each
// feeds, judged by the layout check over the same sample. The words of the
// description it makes are the reports'.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/verdict.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "fields/field_finder.h"
#include "proposal/record_framing.h"
#include "proposal/slot_choice.h"
#include "proposal/source_bytes.h"

// Records read at most for the sample.
inline constexpr std::uint64_t DEFAULT_SAMPLE = 5000;
// The sample's bodies together take at most this much memory.
inline constexpr std::uint64_t SAMPLE_BYTES = 64ULL << 20;

struct ProposalInput {
  std::uint64_t most = DEFAULT_SAMPLE;  // records read at most
  // WCSEC.DES as read, or null without it.
  const SecurityTable* security = nullptr;
  // Told the records read so far and the records to read.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
};

// The layout check over the sample.
struct Judgement {
  std::string refusal;  // the converter's, when it refuses the layout
  std::vector<Finding> findings;
  Doubts doubts;
};

// Why there is no proposal.
enum class ProposalFailure : std::uint8_t {
  NONE,
  NO_FRAMING,         // no record structure: `framings` says why
  SAMPLE_UNREADABLE,  // reading record bodies for the sample failed
  REFUSED,            // the converter refuses the best layout found
};

struct Proposal {
  ProposalFailure failure = ProposalFailure::NONE;
  FramingResult framings;  // NO_FRAMING: why none was found
  // The layout proposed, or for REFUSED the best one found, and what it was
  // made of.
  Framing framing;
  std::size_t read = 0;  // records in the sample
  std::vector<FoundField> fields;
  SlotChoices choices;
  Layout layout{};
  Judgement judgement;
  std::size_t guesses = 0;  // of the mapped slots, those chosen on a guess

  bool found() const { return failure == ProposalFailure::NONE; }
};

// Reads the file through `source` and proposes its description.
Proposal propose_layout(SourceBytes& source, const ProposalInput& input);
