#pragma once
// A private runtime folder and exchange-area name for one test, so tests and a real
// running program never meet; helper processes inherit both through the environment.
#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/exchange_area.h"
#include "platform/shared_section.h"
#include "tests/support/temp_home.h"

namespace velmora::test {

class InstanceEnv {
public:
    InstanceEnv() {
        static std::atomic<int> serial{0};
        name_ = "/velmora-test-area-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        setenv("VELMORA_EXCHANGE_AREA", name_.c_str(), 1);
        platform::SharedSection::Remove(name_);
    }
    ~InstanceEnv() {
        platform::SharedSection::Remove(name_);
        unsetenv("VELMORA_EXCHANGE_AREA");
    }
    const std::string& areaName() const { return name_; }
    const TempHome& home() const { return home_; }

private:
    TempHome home_;
    std::string name_;
};

}  // namespace velmora::test
