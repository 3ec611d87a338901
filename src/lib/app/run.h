#pragma once
// The program's entry: builds the application over this build's platform
// and embedded interface and runs it to its end.

namespace quarvel::app {

// Returns the process exit status; start-up failures are on standard error.
int run(int argc, char** argv);

}  // namespace quarvel::app
