// SPDX-License-Identifier: GPL-2.0-or-later
// What both programs do with their command line around CLI11: one usage-error line in our words
// (an unknown option gets "did you mean --window?" when one option is close to it), --help and
// --version that must reach standard output, and "--name=" with nothing after it refused.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace gw {

// Writes "PROGRAM: PROBLEM (see --help)" on standard error and returns the usage status, 2.
int UsageError(const std::string& program, const std::string& problem);

// Parses argv into app. Returns nothing when the program goes on; otherwise the status to exit
// with: 0 once --help or --version is written (1 when it could not be), 2 after a usage error.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& program);

}  // namespace gw
