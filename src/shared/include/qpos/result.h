#pragma once
// A value or the error that kept it from being made. The offline store, the
// updater and the service throw nothing across their interfaces: each step
// answers a Result and the caller decides what a failure means. The error
// side is each part's own (a text in the store; a text and whether rights
// were lacking in the updater; the HTTP status, the Spanish message and the
// code word in the service); the way of carrying it is this one.

#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace qpos {

// The plain error: one text, passed on to the caller unchanged.
struct Error {
  std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

// The value of a step that answers nothing but its success.
struct Done {};

template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  // A success without a value: `return {};` in a function answering a Status.
  Result()
    requires std::same_as<T, Done>
      : state_(std::in_place_index<0>) {}
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Precondition for value(), * and ->: ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }

  // Precondition: !ok(). A failure is passed on with `return r.error();`.
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// The answer of a step without a value, with the plain error.
using Status = Result<Done>;

}  // namespace qpos
