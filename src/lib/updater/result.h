#pragma once
// Errors are values inside the updater: every step answers its result or one
// error text, and the task discards the text at the end.

#include <string>
#include <utility>

#include "qpos/result.h"

namespace qpos::updater {

struct Error {
  std::string message;
  // The step was refused for lack of rights and may be repeated privileged.
  bool permission_denied = false;
};

template <typename T>
using Result = qpos::Result<T, Error>;
using Status = Result<Done>;

inline Error fail(std::string message) { return Error{std::move(message), false}; }

}  // namespace qpos::updater
