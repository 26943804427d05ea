// tarnvale-describe over many random layouts of the tests' generator, from
// seeds the tests leave alone, including boards no proposal can tell apart
// (one phone or one comment line of two): how many proposals are usable,
// how many give every name, city, password, phone, date, time, comment and
// level right in every record, and how many number fields are right.
//
//   build/tarnvale-describe-measure [LAYOUTS]    100 unless given
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/temp_dir.h"
#include "tools/proposal_trial.h"
#include "tools/random_layout.h"

namespace {

constexpr int RECORDS = 2000;
constexpr int NUMBER_FIELDS = 9;

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  if (n <= 0) {
    std::cerr << "usage: tarnvale-describe-measure [LAYOUTS]\n";
    return 64;
  }
  const std::string security = source_file("examples/WCSEC.DES");
  int usable = 0, right = 0, numbers = 0, exits[3] = {};
  for (int i = 0; i < n; ++i) {
    const std::uint32_t seed = 1000 + static_cast<std::uint32_t>(i);
    const RandomLayout g = random_layout(seed, seed % 2 == 0, true);
    const ProposalTrial o = try_proposal(g.description, security, true, RECORDS);
    if (o.status >= 0 && o.status <= 2) ++exits[o.status];
    if (!o.converted || !o.same_count) {
      std::cout << "seed " << seed << ": not usable\n" << o.errors;
      continue;
    }
    ++usable;
    int wrong_numbers = 0;
    std::string wrong;
    for (const RecordField* f : o.wrong) {
      wrong += std::string(" ") + f->name;
      if (is_number_field(*f)) ++wrong_numbers;
    }
    const bool all = static_cast<int>(o.wrong.size()) == wrong_numbers;
    right += all ? 1 : 0;
    numbers += NUMBER_FIELDS - wrong_numbers;
    std::cout << "seed " << seed << ": exit " << o.status << (all ? "" : ", WRONG:") << wrong
              << "\n";
  }
  std::cout << n << " layouts: " << usable << " usable, " << right
            << " with every text, date, time and level right, " << numbers << " of "
            << NUMBER_FIELDS * n << " number fields right; exit 0: " << exits[0]
            << ", 2: " << exits[2] << ", 1: " << exits[1] << "\n";
  return usable == n ? 0 : 1;
}
