// The module's path, set by the build for each of the program's two binaries.
#include "window/accessibility_module_path.h"

namespace corvalet {

const char* const kAccessibilityModule = CORVALET_ACCESSIBILITY_MODULE;

}  // namespace corvalet
