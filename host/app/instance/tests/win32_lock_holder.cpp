// Takes the instance lock named by its argument in a process of its own, writes what it got ("Held", "Busy"
// or "Failed") on a line of its own, and keeps the lock until its standard input ends.
#include <cstdio>

#include "app/instance/instance_lock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: instance_lock_holder <lock name>\n");
        return 2;
    }
    const veriv::app::InstanceLock lock(argv[1]);
    constexpr const char* kStates[] = {"Held", "Busy", "Failed"};
    std::printf("%s\n", kStates[static_cast<int>(lock.state())]);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
