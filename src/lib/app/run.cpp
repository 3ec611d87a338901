#include "app/run.h"

#include <iostream>
#include <string_view>

#include "app/identity.h"
#include "app/shell_assembly.h"
#include "app/startup.h"

namespace quarvel::app {

int run(int argc, char** argv) {
  ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  platform::AppIdentity identity{kPackageName, kProductName, kBundleIdentifier,
                                 {kVersionParts[0], kVersionParts[1], kVersionParts[2]}};
  auto platform = platform::make_platform(identity, argc, argv);
  auto assembled = assemble_shell(*platform, embedded_assets(), options);
  if (!assembled.shell) {
    std::cerr << kFailedToRun << ": " << assembled.error << std::endl;
    return 1;
  }
  return run_desktop(*platform, assembled.shell->assembly, std::cerr);
}

}  // namespace quarvel::app
