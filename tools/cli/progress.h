// The progress of a slow tool, on standard error where a person watches it:
// nothing in the first second, then one line that overwrites itself a few
// times a second, and nothing of it left once the work is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "text/number_format.h"

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `shown` is whether a person sees standard error (a terminal).
  Progress(const char* tool, const char* unit, std::uint64_t total, bool shown,
           Clock::time_point start = Clock::now(), std::FILE* to = stderr)
      : tool_(tool), unit_(unit), total_(total), shown_(shown), start_(start), to_(to) {}
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(std::uint64_t done) {
    // The clock is read once every 256 steps.
    if (!shown_ || (done & 0xFF) != 0) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
      return;
    }
    last_ = now;
    std::string text =
        "\r" + std::string(tool_) + ": " + grouped(done) + " of " + grouped(total_) + " " + unit_;
    if (total_ != 0) text += " (" + std::to_string(done * 100 / total_) + "%)";
    // Blanks over what a longer line before left on the screen.
    const std::size_t shown = text.size() - 1;
    if (shown < width_) text.append(width_ - shown, ' ');
    if (shown > width_) width_ = shown;
    std::fputs(text.c_str(), to_);
    std::fflush(to_);
  }

  // Takes the line away, before a message or at the end.
  void clear() {
    if (width_ == 0) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), to_);
    std::fflush(to_);
    width_ = 0;
  }

 private:
  const char* tool_;
  const char* unit_;
  std::uint64_t total_;
  bool shown_;
  Clock::time_point start_;
  std::FILE* to_;
  std::size_t width_ = 0;
  Clock::time_point last_{};
};
