// Failures are values: a Result holds either the value or the error text that
// the command boundary passes to the front end unchanged.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace dw {

struct Error {
  std::string message;
  // A kind of failure that a caller names in words of its own (the updater's
  // failures, which the interface translates); empty for most failures.
  std::string code = {};
};

inline Error err(std::string message) { return Error{std::move(message)}; }
inline Error coded_err(std::string code, std::string message) { return Error{std::move(message), std::move(code)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_).message; }
  const std::string& error_code() const { return std::get<1>(v_).code; }
  Error take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : e_(std::move(e)) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return e_->message; }
  const std::string& error_code() const { return e_->code; }
  Error take_error() && { return std::move(*e_); }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace dw

// Propagates the error of an expression returning a Result; yields nothing.
#define DW_TRY(expr)                                   \
  do {                                                 \
    auto dw_try_r_ = (expr);                           \
    if (!dw_try_r_.ok()) return std::move(dw_try_r_).take_error(); \
  } while (0)
