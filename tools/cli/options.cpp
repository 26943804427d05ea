/*
 * Sorts argv into options given, each with its value, and operands, which the tool then asks for
 * by name. parse has to run first, since has, value, require_operands and refuse_together look
 * only at what it stored. What it stores are pointers into argv and into the object's own option
 * table, so both must stay in place while the results are used. A refusal is printed where it is
 * found and comes back as an exit status; an empty optional means go on.
 */
#include "cli/options.h"

#include <cstdio>
#include <cstring>

#include "console/version.h"

CommandLine::CommandLine(const char* program, const char* synopsis, const char* about,
                         std::initializer_list<ToolOption> options)
    : program_(program), synopsis_(synopsis), about_(about), options_(options) {}

const ToolOption* CommandLine::find(std::string_view name) const {
  for (const ToolOption& o : options_) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

const ToolOption* CommandLine::find(char letter) const {
  for (const ToolOption& o : options_) {
    if (o.letter != '\0' && o.letter == letter) return &o;
  }
  return nullptr;
}

int CommandLine::usage_error(const std::string& text) const {
  const std::string line = std::string(program_) + ": " + text + "; see " + program_ + " --help\n";
  std::fputs(line.c_str(), stderr);
  return STATUS_USAGE;
}

void CommandLine::write_help() const {
  std::string text =
      std::string("Usage:  ") + program_ + " " + synopsis_ + "\n" + about_ + "\nOptions:\n";
  auto add = [&text](const std::string& option, const char* help) {
    std::string line = "  " + option;
    // Help texts start at column 24: "  --records=N" is 13 characters and gets 11 blanks, while an
    // option of 24 or more puts its help on the next line.
    line += line.size() < 24 ? std::string(24 - line.size(), ' ') : "\n" + std::string(24, ' ');
    text += line + help + "\n";
  };
  for (const ToolOption& o : options_) {
    add((o.letter != '\0' ? std::string("-") + o.letter + ", " : std::string()) + "--" + o.name +
            (o.value_name != nullptr ? std::string("=") + o.value_name : ""),
        o.help);
  }
  add("--help", "show this help and exit");
  add("--version", "show the version and exit");
  std::fputs(text.c_str(), stdout);
}

// Words are handled strictly left to right and the first refusal ends the reading, so a bad option
// before --help wins over it, and one after it is never seen.
std::optional<int> CommandLine::parse(int argc, char** argv) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" is an operand, as it is for most tools.
    if (options_ended || word[0] != '-' || word[1] == '\0') {
      operands_.push_back(word);
      continue;
    }
    if (std::strcmp(word, "--") == 0) {
      options_ended = true;
      continue;
    }
    if (word[1] != '-') {
      // A letter stands for an option that takes a value: "-o FILE", "-oFILE".
      const ToolOption* option = find(word[1]);
      // A flag's letter is refused here too, so letters cannot be bundled: "-ab" is option a with
      // the value "b".
      if (option == nullptr || option->value_name == nullptr) {
        return usage_error(std::string("unknown option ") + word);
      }
      const char* value = word + 2;
      if (*value == '\0') {
        if (i + 1 == argc) {
          return usage_error(std::string(word) + " needs a value: " + word + " " +
                             option->value_name);
        }
        // Stepping i keeps the value from being read again as an operand; the next word is taken
        // whatever it is, even one that begins with "-".
        value = argv[++i];
      }
      if (std::optional<int> refused = take(option, value)) return refused;
      continue;
    }
    std::string_view name(word + 2);
    const char* value = nullptr;
    // Only the first "=" splits: "--fields=a=b" gives "a=b", and "--fields=" gives an empty value,
    // which is not null and so counts as given.
    const std::size_t equals = name.find('=');
    if (equals != std::string_view::npos) {
      value = word + 2 + equals + 1;
      name = name.substr(0, equals);
    }
    if (name == "help" || name == "version") {
      if (value != nullptr) return usage_error("--" + std::string(name) + " takes no value");
      if (name == "help") {
        write_help();
      } else {
        std::printf("%s %s\n", program_, TARNVALE_PROGRAM_VERSION);
        for (const char* notice : VERSION_NOTICE)
          std::printf("%s\n", notice);
      }
      // Flushing here lets a failed write to standard output show in the exit status.
      return std::fflush(stdout) == 0 ? STATUS_FINE : STATUS_FAILED;
    }
    const ToolOption* option = find(name);
    if (option == nullptr) return usage_error("unknown option --" + std::string(name));
    if (option->value_name == nullptr && value != nullptr) {
      return usage_error("--" + std::string(name) + " takes no value");
    }
    if (option->value_name != nullptr && value == nullptr) {
      if (i + 1 == argc) {
        return usage_error("--" + std::string(name) + " needs a value: --" + option->name + "=" +
                           option->value_name);
      }
      value = argv[++i];
    }
    if (std::optional<int> refused = take(option, value)) return refused;
  }
  return std::nullopt;
}

// Comparing addresses is enough because find returns entries of options_; "-o" and its long form
// therefore count as the same option.
std::optional<int> CommandLine::take(const ToolOption* option, const char* value) {
  for (const auto& g : given_) {
    if (g.first == option) return usage_error("--" + std::string(option->name) + " is given twice");
  }
  given_.emplace_back(option, value);
  return std::nullopt;
}

bool CommandLine::has(std::string_view name) const {
  for (const auto& g : given_) {
    if (name == g.first->name) return true;
  }
  return false;
}

// Null also for a flag that was given, so flags need has.
const char* CommandLine::value(std::string_view name) const {
  for (const auto& g : given_) {
    if (name == g.first->name) return g.second;
  }
  return nullptr;
}

std::optional<int> CommandLine::require_operands(std::size_t least, std::size_t most,
                                                 const char* what) const {
  if (operands_.size() >= least && operands_.size() <= most) return std::nullopt;
  if (operands_.size() < least) return usage_error(std::string("give ") + what);
  return usage_error(std::string("too many operands: give ") + what);
}

std::optional<int> CommandLine::refuse_together(std::string_view a, std::string_view b) const {
  if (!has(a) || !has(b)) return std::nullopt;
  return usage_error("--" + std::string(a) + " and --" + std::string(b) +
                     " cannot be used together");
}

std::optional<std::uint64_t> whole_number(const char* text, std::uint64_t most) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::uint64_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    // Tested before multiplying, so n can neither overflow nor pass most: with most 1000 and n
    // 100, a 0 is taken (1000 / 10 is 100) but a 1 is refused (999 / 10 is 99). The first test
    // keeps most - digit from wrapping.
    if (digit > most || n > (most - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}
