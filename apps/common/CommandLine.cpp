// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/CommandLine.h"

#include <cstdio>
#include <iostream>
#include <string_view>

#include "frontends/runfile/ShownText.h"

namespace gw {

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
    if (e.get_exit_code() != 0) return UsageError(program, e.what());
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
