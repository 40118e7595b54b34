// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "frontends/runfile/ShownText.h"

namespace gw {

namespace {

// Edits (a character in, out, changed, or two side by side swapped) that turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// Whether `typed` (a name without its dashes) looks like a slip for `name`: the start of it,
// it with more after it, or a typing error or two away.
bool Close(std::string_view typed, std::string_view name) {
  if (typed.size() >= 2 && name.substr(0, typed.size()) == typed) return true;
  if (name.size() >= 3 && typed.substr(0, name.size()) == name) return true;
  return EditDistance(typed, name) <= (typed.size() >= 5 ? 2u : 1u);
}

// "did you mean --window?" for an unknown option that options of `app` are close to, naming the
// one fewest edits away; nothing when two are as near ("--re": --record, --replay).
std::string Suggestion(const CLI::App& app, std::string_view arg) {
  std::string_view typed = arg.substr(0, arg.find('='));
  while (!typed.empty() && typed.front() == '-') typed.remove_prefix(1);
  if (typed.empty()) return "";
  std::string nearest;
  size_t nearestEdits = 0, asNear = 0;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      if (!Close(typed, name)) continue;
      const size_t edits = EditDistance(typed, name);
      if (nearest.empty() || edits < nearestEdits) {
        nearest = "--" + name;
        nearestEdits = edits;
        asNear = 1;
      } else if (edits == nearestEdits) {
        ++asNear;
      }
    }
  }
  return asNear == 1 ? "; did you mean " + nearest + "?" : "";
}

// CLI11's message in our words where we know its kind.
std::string Problem(const CLI::App& app, const CLI::ParseError& e) {
  // An unknown option or an argument too many is told before a value our checks refused: what
  // follows a slip is likely read wrongly ("--clok 12:00:00" makes the time OUTPUT).
  const bool refusedValue = dynamic_cast<const CLI::ValidationError*>(&e) != nullptr;
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr || refusedValue) {
    const std::vector<std::string> extra = app.remaining();
    if (!extra.empty()) {
      const std::string& first = extra.front();
      if (first.size() > 1 && first.front() == '-') return "unknown option " + first + Suggestion(app, first);
      return "unexpected argument '" + first + "'";
    }
  }
  const std::string what = e.what();
  const size_t colon = what.find(": ");
  // A check of ours refused a value: CLI11 puts the option's name before our line, which names it.
  if (refusedValue && colon != std::string::npos) return what.substr(colon + 2);
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos) {
    const std::string name = what.substr(0, colon);
    if (what.find(" required but received ", colon) != std::string::npos) return name + " can be given only once";
    if (what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0) {
      const CLI::Option* option = app.get_option_no_throw(name);
      const std::string type = option != nullptr ? option->get_type_name() : "";
      return name + " wants a value" + (type.empty() ? "" : " (" + type + ")");
    }
  }
  return what;
}

}  // namespace

int UsageError(const std::string& program, const std::string& problem) {
  // The problem may quote what was typed: its control characters are shown escaped.
  std::fprintf(stderr, "%s: %s (see --help)\n", program.c_str(), Shown(problem).c_str());
  return 2;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& program) {
  // "--name=" with nothing after the '=' would take the next argument as its value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 3 && arg.substr(0, 2) == "--" && arg.back() == '=' && arg.find('=') == arg.size() - 1) {
      return UsageError(program, std::string(arg.substr(0, arg.size() - 1)) + " wants a value after '='");
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() != 0) return UsageError(program, Problem(app, e));
    // --help or --version: a text that cannot be written is a failure, not a success.
    int status = app.exit(e);
    if (!std::cout.flush()) {
      std::fprintf(stderr, "%s: cannot write to standard output\n", program.c_str());
      status = 1;
    }
    return status;
  }
  return std::nullopt;
}

}  // namespace gw
