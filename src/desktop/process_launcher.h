// Starting another program as a process of its own, detached from ours.
#pragma once

#include <string>
#include <vector>

namespace pricelet {

class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts argv[0] (searched in PATH when it has no "/") with the given
    // arguments, without a shell; true when the program could be started.
    virtual bool StartDetached(const std::vector<std::string>& argv) = 0;
};

// Double fork: the started program is adopted by init, so we never wait for it
// and leave no zombie behind; it also survives our own exit. It starts in "/"
// with its standard streams on /dev/null.
class PosixProcessLauncher final : public ProcessLauncher {
  public:
    bool StartDetached(const std::vector<std::string>& argv) override;
};

}  // namespace pricelet
