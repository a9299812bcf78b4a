#pragma once
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vidprune {

// The message of the error that `f` throws; a test failure when it throws none.
template <class F>
std::string error_of(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error";
  return {};
}

}  // namespace vidprune
