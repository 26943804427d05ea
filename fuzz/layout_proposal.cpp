// A description proposed for any bytes taken as a users file: the first
// input byte says whether security definitions are at hand and how many
// records the sample holds, the rest is the file. Whatever the bytes, a
// proposal is one the converter takes, its text is a description file whose
// every line fits the reader, and read back it gives the layout proposed.
#include <cstring>
#include <string>

#include "describe/security.h"
#include "describe/source_description.h"
#include "fuzz_support.h"
#include "proposal/layout_proposal.h"
#include "records/layout_check.h"
#include "report/proposal_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Environment& env = fuzz::environment();
  fuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  SecurityTable security;
  if ((choice & 1) != 0) {
    static const char SECURITY[] =
        "Security Definition File\r\n 10 GUEST\r\n 30 MEMBER\r\n255 SYSOP\r\n";
    env.write("WCSEC.DES", reinterpret_cast<const std::uint8_t*>(SECURITY), sizeof SECURITY - 1);
    if (read_security_definitions(env.file("WCSEC.DES").c_str(), security) != 0) {
      fuzz::broken("WCSEC.DES");
    }
  }
  MemoryBytes source(in.rest(), in.rest_size());
  ProposalInput input;
  input.most = 1 + (choice >> 1);
  input.security = (choice & 1) != 0 ? &security : nullptr;
  const Proposal p = propose_layout(source, input);
  if (!p.found()) {
    fuzz::check(!proposal_failure(p).empty(), "no proposal and no reason");
    return 0;
  }
  const ProposalText text = proposal_text(p, "fuzz", "FUZZ.DAT", in.rest_size());
  char reason[80];
  fuzz::check(check_layout(p.layout, reason, sizeof reason), "a proposal the converter refuses");
  const std::string header = "Tarnvale Source Description File\r\n";
  fuzz::check(text.text.compare(0, header.size(), header) == 0, "no header line");
  for (std::size_t at = 0; at < text.text.size();) {
    const std::size_t end = text.text.find("\r\n", at);
    fuzz::check(end != std::string::npos, "a line without CR LF");
    fuzz::check(end - at <= 256, "a line longer than the reader takes");
    at = end + 2;
  }
  for (const ProposalText::Guess& g : text.guesses)
    fuzz::check(!g.setting.empty() && !g.why.empty(), "a guess without words");
  env.write("WC40.DES", reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size());
  Layout back;
  if (read_source_description(env.file("WC40.DES").c_str(), back) != 0) fuzz::broken("read back");
  fuzz::check(std::memcmp(&back.numbers, &p.layout.numbers, sizeof back.numbers) == 0,
              "the layout numbers read back differ");
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& a = back.fields[slot];
    const SourceField& b = p.layout.fields[slot];
    fuzz::check(a.POS == b.POS && a.SIZE == b.SIZE && a.TYPE == b.TYPE && a.FLAG == b.FLAG,
                "a field read back differs");
  }
  return 0;
}
