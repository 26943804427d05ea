// How the fields of the record bodies are found: one finder over a sample,
// its figures of every byte made once, each kind of field looked for in
// turn over the bytes no field has claimed yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fields/field_finder.h"

namespace field_finder_detail {

// Candidate boundaries between blank-padded texts looked at in one stretch.
inline constexpr std::size_t MOST_BOUNDARIES = 24;
// Records the boundaries between blank-padded texts are weighed over.
inline constexpr std::size_t SPLIT_RECORDS = 4096;
// Bytes of zeros a length-prefixed text is taken to reach over behind its
// longest value.
inline constexpr std::uint32_t MOST_PADDING = 8;

bool is_upper(std::uint8_t b);
bool is_digit(std::uint8_t b);
std::uint64_t bytes_hash(const std::uint8_t* p, std::size_t n);
// Whether each of the `n` bytes at `p` is `a` or `b`.
bool all_of(const std::uint8_t* p, std::size_t n, std::uint8_t a, std::uint8_t b);
// "(000)000-0000".
bool is_phone(const std::uint8_t* p, std::size_t n);
// Whether a packed real of a normal exponent holds a whole number: no
// fraction bit worth less than 1 is set. Eight bytes that only look like a
// packed real by their last one have such bits.
bool is_whole_real(const std::uint8_t* v);
// Digits alone, after blanks and a sign perhaps, to the end.
bool is_number_text(const std::uint8_t* p, std::size_t n);

class Finder {
 public:
  explicit Finder(const Sample& s);
  std::vector<FoundField> run();

 private:
  std::uint8_t at(std::size_t r, std::uint32_t o) const { return s_.body(r)[o]; }
  bool free(std::uint32_t from, std::uint32_t to) const;
  void claim(std::uint32_t from, std::uint32_t to);
  bool varies(std::uint32_t from, std::uint32_t to) const;
  std::uint64_t blanks(std::uint32_t o) const { return blank_[o]; }
  std::uint64_t non_blank(std::uint32_t o) const { return text_[o] - blank_[o]; }

  void find_length_prefixed();
  void find_date_texts();
  void find_time_texts();
  void find_packed_reals();
  // What a record's bytes at a place are to a field told by its form.
  enum class Form : std::uint8_t { EMPTY, FITS, BREAKS };
  template <typename Make>
  void find_by_form(std::uint32_t width, std::uint16_t kind, Content content, std::uint64_t one_in,
                    bool broken_holds, Make make);
  void find_dos_dates();
  void find_day_numbers();
  void find_minutes();
  void find_blank_padded();
  void split_padded(std::uint32_t a, std::uint32_t b);
  // The values of the stretches between cuts, by record.
  struct Stretches {
    std::size_t k = 0;                 // cuts
    std::vector<std::size_t> records;  // the records they are weighed over
    std::vector<std::vector<std::uint64_t>> hash;
    std::vector<bool> valid;
    std::vector<std::uint64_t> filled;
    std::size_t at(std::size_t i, std::size_t j) const { return i * k + j; }
  };
  std::vector<std::uint32_t> padded_cuts(std::uint32_t a, std::uint32_t b) const;
  // How far the bytes at `y` hang on those at `x`, over the records: the
  // chi-square of their table, in standard deviations above what bytes of
  // no bearing on each other give.
  double dependence(std::uint32_t x, std::uint32_t y) const;
  Stretches stretches_of(const std::vector<std::uint32_t>& cut) const;
  bool apart(const std::vector<std::uint32_t>& cut, const Stretches& st, std::size_t i,
             std::size_t j, std::size_t m) const;
  bool code_behind(std::uint32_t s, std::uint32_t end) const;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> most_texts(
      const std::vector<std::uint32_t>& cut, const Stretches& st) const;
  void find_numbers();
  void number_run(std::uint32_t a, std::uint32_t b);
  void add(std::uint32_t pos, std::uint32_t size, std::uint16_t kind, Content content);
  void figure(FoundField& f) const;

  const Sample& s_;
  const std::uint32_t n_;
  const std::size_t records_;
  // Records that may break a form: a damaged one here and there.
  const std::uint64_t spare_;
  std::vector<bool> claimed_;
  std::vector<bool> varies_;
  std::vector<std::uint64_t> text_, ascii_, blank_, zero_, letter_, digit_;
  // Records where a character follows a blank at the place.
  std::vector<std::uint64_t> begins_;
  std::vector<std::uint16_t> distinct_;
  std::vector<std::uint8_t> low_, high_;
  std::vector<FoundField> found_;
};

}  // namespace field_finder_detail
