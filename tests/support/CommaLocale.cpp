/*
 * Puts a decimal-comma numeric locale in force for one scope and restores the previous one
 * afterwards.
 */
#include "CommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace nqtest {

CommaNumbers::CommaNumbers(const std::string& localeFolder) {
    setenv("LOCPATH", localeFolder.c_str(), 1);
    // Read first, so the destructor restores it even when the switch below fails.
    before_ = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 12.5);
    inForce_ = std::string(probe) == "12,5";
}

CommaNumbers::~CommaNumbers() {
    std::setlocale(LC_NUMERIC, before_.c_str());
}

} // namespace nqtest
