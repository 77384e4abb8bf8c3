// Test names for tables of cases: each case's "what", made a valid name.
#ifndef D88PICK_TESTS_SUPPORT_CASE_NAME_H
#define D88PICK_TESTS_SUPPORT_CASE_NAME_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.what;
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

#endif  // D88PICK_TESTS_SUPPORT_CASE_NAME_H
