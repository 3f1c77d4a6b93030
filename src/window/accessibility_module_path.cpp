// Where the program finds its accessibility module: an absolute path fixed
// at build time, never one found beside the binary or in the working folder.
// The build tree's program loads the build tree's module; the installed one,
// built from the same sources with the installed path, loads the installed.
#include "window/accessibility.h"

namespace corvalet {

const char* const kAccessibilityModule = CORVALET_ACCESSIBILITY_MODULE;

}  // namespace corvalet
