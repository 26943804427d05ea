#include "report/field_map.h"

#include "report/finding_words.h"
#include "report/record_fields.h"
#include "report/text.h"

namespace {

// The colours of the letters, one a slot in turn; the marks have their own.
const char* const LETTER_COLOURS[] = {"32", "34", "35", "36", "33", "92", "94", "95", "96", "93"};

// The mark of byte `i` and the colour it is painted in.
char mark_of(const LayoutAnalysis& a, const ByteReaders& readers, std::uint32_t i,
             const char*& paint) {
  const int r = readers.reader[i];
  if (r == ByteReaders::MANY_READERS) {
    paint = "1;97;41";
    return '#';
  }
  if (r == SECURITY_NAME) {
    paint = "7";
    return 's';
  }
  if (r == ByteReaders::NO_READER) {
    paint = a.byte_varies(i) ? "1;30;103" : "2";
    return a.byte_varies(i) ? '?' : '.';
  }
  if (a.known(r)) {
    paint = "2";
    return '-';
  }
  paint = LETTER_COLOURS[r % 10];
  return slot_letter(r);
}

std::string legend(const LayoutAnalysis& a) {
  std::string out;
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const ByteRange b = a.field_bytes(slot);
    if (b.begin == b.end) continue;
    const SourceField& f = a.layout().fields[slot];
    const RecordField* into = field_fed_by(slot);
    out += format("  %c  %-10s kind %-3d %-16s %s\n", a.known(slot) ? '-' : slot_letter(slot),
                  format("FIELD[%d]", slot).c_str(), static_cast<std::int16_t>(f.TYPE),
                  bytes_text(b).c_str(), into != nullptr ? into->name : "(not carried over)");
  }
  out += "  s  " + bytes_text(SECURITY_NAME_BYTES) + ", " + slot_name(SECURITY_NAME) + "\n";
  out +=
      "  #  read by two fields      ?  read by none, varies\n"
      "  .  read by none, the same in every record\n"
      "  -  known, carried nowhere: TYPE 0 with a SIZE in a slot that feeds nothing\n";
  return out;
}

}  // namespace

char slot_letter(int slot) {
  return static_cast<char>(slot < 26 ? 'A' + slot : 'a' + (slot - 26));
}

std::string field_map(const LayoutAnalysis& a, bool colour) {
  const ByteReaders readers = byte_readers(a);
  const std::uint32_t n = a.body_size();
  std::string out =
      format("Map of the record body, RSIZE %u, 32 bytes a row\n", static_cast<unsigned>(n));
  for (std::uint32_t row = 0; row < n; row += 32) {
    out += format("  %6u  ", static_cast<unsigned>(row));
    const char* painted = nullptr;
    for (std::uint32_t i = row; i < row + 32 && i < n; ++i) {
      const char* paint = nullptr;
      const char mark = mark_of(a, readers, i, paint);
      if (colour && paint != painted) {
        if (painted != nullptr) out += "\x1b[0m";
        out += std::string("\x1b[") + paint + "m";
        painted = paint;
      }
      out.push_back(mark);
    }
    if (colour && painted != nullptr) out += "\x1b[0m";
    out += "\n";
  }
  return out + legend(a);
}
