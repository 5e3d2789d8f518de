// Switching the process's C locale inside a test.
//
// The locales the tests need (tr_TR.UTF-8: decimal comma, time colon;
// fi_FI.UTF-8: decimal comma, time full stop) are compiled once with
// localedef into the build folder and found through LOCPATH, so no root step
// and no system-wide locale is needed. When localedef or its sources are
// missing, ScopedLocale::active() is false and the test skips.
#pragma once

#include <string>

class ScopedLocale {
public:
    // name: "C", "tr_TR.UTF-8" or "fi_FI.UTF-8". Restores "C" when it goes.
    explicit ScopedLocale(const std::string& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool active() const { return active_; }

private:
    bool active_ = false;
};

#define USE_LOCALE_OR_SKIP(var, name) \
    ScopedLocale var(name);           \
    if (!var.active()) GTEST_SKIP() << "locale " << (name) << " unavailable"
