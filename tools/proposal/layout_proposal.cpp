/*
 * Tries each candidate framing of a users file in turn and keeps the best layout that comes of it.
 * For each one, a sample of record bodies is read, fields are found in it and given to slots, and
 * the resulting layout is judged over that same sample. Refusals, doubts and guesses then rank the
 * proposals against each other. The search ends early at a proposal that nothing could outrank,
 * and at once when the sample cannot be read.
 */
#include "proposal/layout_proposal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/record_judge.h"
#include "convert/field_kinds.h"
#include "records/layout_check.h"
#include "records/record_buffer.h"

namespace {

Sample read_sample(SourceBytes& source, const Framing& f, const ProposalInput& in,
                   bool& read_fault) {
  Sample s;
  s.body_size = f.numbers.RSIZE;
  // At least one record is asked for, even when `most` is 0.
  std::uint64_t count = std::min<std::uint64_t>(f.records, std::max<std::uint64_t>(in.most, 1));
  // The memory limit lowers the count further: bodies of 1000 bytes allow 67108864 / 1000 = 67108
  // records. RSIZE must not be 0 here.
  count = std::min<std::uint64_t>(count, std::max<std::uint64_t>(1, SAMPLE_BYTES / s.body_size));
  s.count = static_cast<std::size_t>(count);
  s.bytes.assign(s.count * s.body_size + SOURCE_RECORD_GUARD_SIZE, 0);
  for (std::size_t i = 0; i < s.count; ++i) {
    if (in.progress) in.progress(i, s.count);
    // Spread over the file: the i-th of `count` equal parts.
    const std::uint64_t record = count == f.records ? i : i * f.records / count;
    // Skips the file header, the whole records before this one and its own record header: with
    // FHDR 128, a period of 1005 and RHDR 1, the body of record 2 begins at 128 + 2010 + 1 = 2139.
    const std::uint64_t at = std::uint64_t{f.numbers.FHDR} + record * f.period + f.numbers.RHDR;
    if (!source.read(at, s.bytes.data() + i * s.body_size, s.body_size)) {
      read_fault = true;
      s.count = i;
      break;
    }
  }
  return s;
}

// The layout check over the sample, each body mapped by the converter's own
// mapping as a record read on its own.
Judgement judge(const Layout& layout, const SecurityTable& security, const Sample& sample) {
  Judgement j;
  char reason[80];
  if (!check_layout(layout, reason, sizeof reason)) {
    j.refusal = reason;
    return j;
  }
  RecordJudge judge(layout, security);
  judge.expect(sample.count);
  // Each body alone, with the guard behind it that a record read has.
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  for (std::size_t r = 0; r < sample.count; ++r) {
    std::memcpy(buffer.data(), sample.body(r), sample.body_size);
    // One record that fails refuses the whole layout. Findings and doubts then stay empty, so
    // `refusal` has to be looked at before them, as `better` does.
    if (judge.add(buffer.data()) == Mapped::FAILED) {
      j.refusal = "a record cannot be mapped";
      return j;
    }
  }
  j.findings = findings_of(judge.analysis());
  j.doubts = doubts_of(0, judge.analysis(), j.findings, judge.profiles());
  return j;
}

Layout layout_of(const Framing& framing, const std::vector<FoundField>& fields,
                 const SlotChoices& choices) {
  Layout l;
  l.numbers = framing.numbers;
  const auto put = [&](const SlotChoice& c) {
    SourceField& s = l.fields[c.slot];
    // A negative index means no field was found for the slot; it must not reach `fields`, and the
    // slot gets a type only.
    if (c.field < 0) {
      s.TYPE = FIELD_ZERO_30;
      return;
    }
    const FoundField& f = fields[static_cast<std::size_t>(c.field)];
    s.POS = f.pos;
    s.SIZE = f.size;
    s.TYPE = f.kind;
  };
  for (const SlotChoice& c : choices.mapped)
    put(c);
  for (const SpareRun& r : choices.spare) {
    SourceField& s = l.fields[r.slot];
    // `end` is the first byte after the run: from 200 to 230 gives a SIZE of 30.
    s.POS = static_cast<std::uint16_t>(r.pos);
    s.SIZE = static_cast<std::uint16_t>(r.end - r.pos);
    s.TYPE = FIELD_NONE;
  }
  return l;
}

// Better: not refused, then fewer doubts, then fewer guesses.
bool better(const Proposal& a, const Proposal& b) {
  // A refused layout carries no doubts, so comparing doubts first would let it win over a usable
  // one. On a full tie the answer is false, and the earlier proposal stays.
  const bool ar = !a.judgement.refusal.empty();
  const bool br = !b.judgement.refusal.empty();
  if (ar != br) return !ar;
  if (a.judgement.doubts.parts() != b.judgement.doubts.parts()) {
    return a.judgement.doubts.parts() < b.judgement.doubts.parts();
  }
  return a.guesses < b.guesses;
}

}  // namespace

Proposal propose_layout(SourceBytes& source, const ProposalInput& input) {
  Proposal best;
  const FramingResult framings = find_framings(source, input.security);
  if (framings.candidates.empty()) {
    best.framings = framings;
    best.failure = ProposalFailure::NO_FRAMING;
    return best;
  }
  // Without WCSEC.DES every profile name is one it lacks.
  SecurityTable none{};
  none.next = 1;
  const SecurityTable& security = input.security != nullptr ? *input.security : none;
  bool have = false;
  // Framings that read much less like records than the likeliest are not
  // weighed against it.
  std::uint64_t likeliest = 0;
  for (const Framing& framing : framings.candidates) {
    // A likeness below 80% of the highest so far is skipped: after 400 * 3000 = 1200000, one of
    // 300 * 3000 = 900000 is not sampled. A likelier framing raises the bar only for those after
    // it.
    const std::uint64_t likeness = std::uint64_t{framing.repeat_permille} * framing.anchor_score;
    likeliest = std::max(likeliest, likeness);
    if (have && likeness * 10 < likeliest * 8) continue;
    Proposal k;
    k.framing = framing;
    bool read_fault = false;
    const Sample sample = read_sample(source, framing, input, read_fault);
    // Ends the whole search, even when an earlier framing gave a usable proposal; `found()` is
    // then false.
    if (read_fault) {
      best.failure = ProposalFailure::SAMPLE_UNREADABLE;
      return best;
    }
    k.read = sample.count;
    k.fields = find_fields(sample);
    k.choices = choose_slots(k.fields, sample);
    k.layout = layout_of(framing, k.fields, k.choices);
    k.judgement = judge(k.layout, security, sample);
    for (const SlotChoice& c : k.choices.mapped)
      k.guesses += c.guess ? 1 : 0;
    // The first proposal is taken unweighed: the empty `best` has no refusal and no guesses, and
    // could outrank a real one.
    if (!have || better(k, best)) {
      best = std::move(k);
      have = true;
    }
    if (best.judgement.refusal.empty() && best.judgement.doubts.clean() && best.guesses == 0) {
      break;
    }
  }
  // Since any layout not refused outranks a refused one, this is reached with a refusal only when
  // every layout judged was refused.
  if (!best.judgement.refusal.empty()) best.failure = ProposalFailure::REFUSED;
  return best;
}
