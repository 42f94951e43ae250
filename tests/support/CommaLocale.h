// A locale that writes numbers with a decimal comma, for tests of number
// texts that must not follow it.
#pragma once

#include <string>

namespace nqtest {

// de_DE.UTF-8 (from the locale folder the tests make) in force for numbers
// while the object lives; the numeric locale of before comes back when it
// goes, also when a failed assertion ends the test.
class CommaNumbers {
  public:
    explicit CommaNumbers(const std::string& localeFolder);
    ~CommaNumbers();
    CommaNumbers(const CommaNumbers&) = delete;
    CommaNumbers& operator=(const CommaNumbers&) = delete;
    // Whether the locale is in force and really writes 12.5 as "12,5".
    bool InForce() const { return inForce_; }

  private:
    std::string before_;
    bool inForce_ = false;
};

} // namespace nqtest
