#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace ravelo::platform {

// Starts a program with its argument list (argv[0] names it; a bare name is looked up in
// PATH), never through a shell, and without waiting. The child is reaped in the background,
// so it never lingers as a zombie. Returns the process id, or 0 with the errno in error.
pid_t StartProcess(const std::vector<std::string>& argv, int& error);

}  // namespace ravelo::platform
