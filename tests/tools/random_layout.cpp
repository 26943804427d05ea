/*
 * Draws a source description from a seed: which slots are described as zero, the order of the
 * others, and for each a kind, a size and a place, ending with the lengths that frame the file.
 * Slots wait in queues, one for each kind of content, and the queues are merged at random, so the
 * order within a queue survives. All draws come from one generator, so adding, dropping or moving
 * a draw changes what the later ones give for the same seed.
 */
#include "tools/random_layout.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "convert/field_kinds.h"
#include "records/record_mapper.h"
#include "tools/tool_files.h"

RandomLayout random_layout(std::uint32_t seed, bool apart, bool any_text) {
  std::mt19937 random(seed);
  const auto pick = [&](const std::vector<int>& options) {
    return options[random() % options.size()];
  };
  // -1 marks a slot that holds no text; the layout loop below tests for it before it considers a
  // date, a time or a number.
  const auto longest_text = [](int slot) {
    switch (slot) {
      case 0:
        return 16;
      case 1:
        return 14;
      case 2:
        return 8;
      case 3:
      case 4:
      case 7:
        return 13;
      case 24:
      case 25:
        return 24;
      default:
        return -1;
    }
  };
  const auto number_kinds = [](int slot) -> std::vector<int> {
    if (slot == 23 || slot == 29 || slot == 30) return {6, 14};
    if (slot == 20 || slot == 26 || slot == 28) return {2, 3, 4, 6, 14};
    return {3, 4, 6, 14};
  };
  std::vector<std::vector<int>> classes;
  if (apart) {
    classes = {{0},         {1}, {2}, {3, 4}, {24, 25}, {5, 17, 27}, {6}, {19, 20, 21, 22, 26, 28},
               {23, 29, 30}};
    if (random() % 2 == 0) classes.push_back({7});
  } else {
    classes = {{0, 1, 2, 3, 4, 24, 25}, {5, 17, 27}, {6}, {19, 20, 21, 22, 23, 26, 28, 29, 30}};
    // Slot 7 goes in behind 4 and before 24, the sixth place of {0, 1, 2, 3, 4, 24, 25}, since the
    // queue must stay in slot order.
    if (random() % 2 == 0) classes[0].insert(classes[0].begin() + 5, 7);
  }
  std::vector<int> optional = {1, 6, 17, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30};
  if (any_text) optional.insert(optional.end(), {3, 4, 24, 25});
  RandomLayout g;
  for (int n = pick({0, 0, 1, 2, 3}); n > 0; --n) {
    // A drawn slot leaves the list, so none is drawn twice and `n` is the exact count of slots
    // described as zero.
    const std::size_t at = random() % optional.size();
    g.zero.insert(optional[at]);
    optional.erase(optional.begin() + static_cast<std::ptrdiff_t>(at));
  }
  for (std::vector<int>& c : classes)
    std::erase_if(c, [&](int slot) { return g.zero.count(slot) != 0; });
  std::vector<int> order;
  for (;;) {
    std::vector<std::size_t> open;
    for (std::size_t c = 0; c < classes.size(); ++c) {
      if (!classes[c].empty()) open.push_back(c);
    }
    if (open.empty()) break;
    std::vector<int>& c = classes[open[random() % open.size()]];
    order.push_back(c.front());
    c.erase(c.begin());
  }
  std::vector<std::string> lines;
  const auto put = [&](int slot, int pos, int size, int kind, int flag) {
    const std::string at = "FIELD[" + std::to_string(slot) + "].";
    lines.push_back(at + "POS=" + std::to_string(pos));
    if (size != 0) lines.push_back(at + "SIZE=" + std::to_string(size));
    lines.push_back(at + "TYPE=" + std::to_string(kind));
    if (flag != 0) lines.push_back(at + "FLAG=1");
  };
  for (int slot : g.zero)
    put(slot, 0, 0, pick({30, 31}), 0);
  int pos = pick({0, 0, 1, 2});
  for (int slot : order) {
    int kind = 0, size = 0, flag = 0;
    if (longest_text(slot) >= 0) {
      kind = pick({8, 9});
      size = longest_text(slot) + (kind == 8 ? 1 : 0) + pick({0, 0, 1, 2, 4, 7});
    } else if (slot == 5 || slot == 17 || slot == 27) {
      kind = pick({25, 25, 28, 29, 4});
      // Size 0 writes no SIZE line; the text still takes 8 bytes, as `width` reckons below.
      if (kind == 25) size = pick({0, 8, 9});
    } else if (slot == 6) {
      kind = pick({27, 27, 4});
      if (kind == 27 && random() % 2 == 0) size = 5;
    } else {
      kind = pick(number_kinds(slot));
      if (random() % 10 == 0) {
        kind = 9;  // a number written as text
        size = pick({7, 8, 10});
      }
      if (kind == 14 && random() % 2 == 0) size = 8;
      if ((slot == 23 || slot == 29 || slot == 30) && random() % 2 == 0) flag = 1;
    }
    if (flag != 0) g.scaled.insert(slot);
    const int width = kind == 8 || kind == 9 ? size
                      : kind == 25
                          ? std::max(8, size)
                          : static_cast<int>(source_bytes(static_cast<std::uint16_t>(kind), 0));
    // A field that would touch the security name starts behind it instead: 9 bytes beginning 4
    // before the name would cover its first 5.
    if (pos < static_cast<int>(SECURITY_NAME_END) &&
        pos + width > static_cast<int>(SECURITY_NAME_OFFSET)) {
      pos = static_cast<int>(SECURITY_NAME_END) + pick({0, 0, 1, 3});
    }
    put(slot, pos, size, kind, flag);
    int gap = pick({0, 0, 0, 1, 2, 3});
    // A date text that its SIZE does not end needs a byte behind it that is
    // no digit.
    if (kind == 25 && size < 8) gap = std::max(gap, 1);
    pos += width + gap;
  }
  // The name must lie inside the record even when the fields all end before it.
  const int rsize = std::max(pos + pick({0, 0, 3, 17, 40}), static_cast<int>(SECURITY_NAME_END));
  g.description =
      crlf_lines({"Tarnvale Source Description File",
                  "FHDR=" + std::to_string(pick({0, 4, 128, 256})),
                  "RHDR=" + std::to_string(pick({0, 1, 2, 6})), "RSIZE=" + std::to_string(rsize),
                  "RFTR=" + std::to_string(pick({0, 1, 2, 10})),
                  "FFTR=" + std::to_string(pick({0, 2, 16, 64}))}) +
      crlf_lines(lines);
  return g;
}
