// Test helper: runs one command through the dispatcher and waits for its answer.
#pragma once

#include <future>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace dw::testing_support {

struct Answer {
  bool ok = false;
  std::string json;  // the result, or the error text as a JSON string
};

inline Answer call_json(Dispatcher& d, std::string_view cmd, const Json& args) {
  std::promise<Answer> p;
  auto f = p.get_future();
  dispatch(d, cmd, args, [&p](bool ok, std::string json) { p.set_value(Answer{ok, std::move(json)}); });
  return f.get();
}

inline Answer call_sync(Dispatcher& d, std::string_view cmd, std::string_view args_json) {
  auto args = parse_json(args_json);
  return call_json(d, cmd, args.ok() ? *args : Json::object());
}

}  // namespace dw::testing_support
