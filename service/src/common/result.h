#pragma once
// Errors cross the store and the handler boundary as values: a Failure carries
// the HTTP status it maps to, the user-facing (Spanish) message and, for the
// hosted-service subset, the machine code word its client reads.
#include <optional>
#include <string>
#include <utility>
#include <variant>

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
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure f) : state_(std::move(f)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Failure& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

struct Done {};
using Status = Result<Done>;
inline Status done() { return Done{}; }

}  // namespace qpos::service
