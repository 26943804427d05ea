// The progress of a slow tool, on standard error where a person watches it:
// nothing in the first second, then one line that overwrites itself a few
// times a second, and nothing of it left once the work is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tool_support.h"

class Progress {
 public:
  // `shown` is whether a person sees standard error (a terminal).
  Progress(const char* tool, const char* unit, std::uint64_t total, bool shown)
      : tool_(tool), unit_(unit), total_(total), shown_(shown) {}
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(std::uint64_t done) {
    // The clock is read once every 256 steps.
    if (!shown_ || (done & 0xFF) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) {
      return;
    }
    last_ = now;
    std::string text =
        "\r" + std::string(tool_) + ": " + grouped(done) + " of " + grouped(total_) + " " + unit_;
    if (total_ != 0) text += " (" + std::to_string(done * 100 / total_) + "%)";
    const std::size_t length = text.size();
    if (length < width_) text.append(width_ - length, ' ');
    width_ = length;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }

  // Takes the line away, before a message or at the end.
  void clear() {
    if (width_ == 0) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  const char* tool_;
  const char* unit_;
  std::uint64_t total_;
  bool shown_;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};
