#pragma once
// Errors cross the store and the handler boundary as values: a Failure carries
// the HTTP status it maps to, the user-facing (Spanish) message and, for the
// hosted-service subset, the machine code word its client reads.
#include <optional>
#include <string>
#include <utility>

#include "qpos/result.h"

namespace qpos::service {

struct Failure {
  int status = 500;
  std::string message;
  std::string code;
};

inline Failure failure(int status, std::string message, std::string code = {}) {
  return Failure{status, std::move(message), std::move(code)};
}

template <class T>
using Result = qpos::Result<T, Failure>;
using Status = Result<Done>;
inline Status done() { return Done{}; }

}  // namespace qpos::service
