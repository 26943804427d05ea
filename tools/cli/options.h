// The command line of a tool: long options, each either a flag or one that
// takes a value (`--fields=a,b` or `--fields a,b`), then the operands; an
// option that takes a value may have a letter too (`-o FILE` or `-oFILE`).
// `--` ends the options; every word after it is an operand, even one that
// begins with "-". `--help` and `--version` are answered by the parser itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"

struct ToolOption {
  const char* name;        // without its leading "--"
  const char* value_name;  // shown in the help (`--fields=LIST`); null for a flag
  const char* help;        // one line
  char letter = '\0';      // its short form (`-o`), or none
};

class CommandLine {
 public:
  // `synopsis` follows the program's name in the usage line ("[OPTION]...
  // DestUsers"); `about` is the help's text under it, lines ending in "\n".
  CommandLine(const char* program, const char* synopsis, const char* about,
              std::initializer_list<ToolOption> options);

  // Reads the arguments after argv[0]. Nothing when the tool goes on; else the
  // exit status: STATUS_FINE after `--help` or `--version` (written to
  // standard output), STATUS_USAGE after a usage error (one line on standard
  // error).
  std::optional<int> parse(int argc, char** argv);

  bool has(std::string_view name) const;
  // The value given with the option, or null.
  const char* value(std::string_view name) const;
  const std::vector<const char*>& operands() const { return operands_; }
  const char* program() const { return program_; }

  // Writes "PROGRAM: TEXT; see PROGRAM --help" to standard error;
  // STATUS_USAGE.
  int usage_error(const std::string& text) const;
  // A refusal unless exactly these operand counts were given.
  std::optional<int> require_operands(std::size_t least, std::size_t most, const char* what) const;
  // A refusal when both options were given.
  std::optional<int> refuse_together(std::string_view a, std::string_view b) const;

 private:
  const ToolOption* find(std::string_view name) const;
  const ToolOption* find(char letter) const;
  void write_help() const;
  // Notes an option given, once; a refusal when it was given before.
  std::optional<int> take(const ToolOption* option, const char* value);

  const char* program_;
  const char* synopsis_;
  const char* about_;
  std::vector<ToolOption> options_;
  std::vector<std::pair<const ToolOption*, const char*>> given_;  // value null for a flag
  std::vector<const char*> operands_;
};

// A whole number in plain decimal digits, no sign, no blanks, from 0 to
// `most`; nothing for anything else.
std::optional<std::uint64_t> whole_number(const char* text, std::uint64_t most);
