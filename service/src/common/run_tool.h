#pragma once
// Runs a helper program (the speech synthesiser; openssl in the tests) by
// argument vector, never through a shell, with a bare environment: stdin and
// stderr are /dev/null, the standard output is kept up to a limit, and the
// program (with its process group) is killed after a time-out.
#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"

namespace qpos::service {

struct ToolLimits {
  std::chrono::milliseconds timeout{20'000};
  std::size_t max_output_bytes = 4 * 1024 * 1024;
};

// The program's standard output when it exits with status 0. A Failure (500)
// when it cannot start, exits otherwise, writes too much or runs too long.
Result<std::string> run_tool(const std::vector<std::string>& argv, const ToolLimits& limits = {});

}  // namespace qpos::service
