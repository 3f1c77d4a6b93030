// Where the program finds its accessibility module: an absolute path fixed
// at build time, never one found beside the binary or in the working folder.
// The build tree's program loads the build tree's module; the installed one,
// built from the same sources with the installed path, loads the installed.
#ifndef CORVALET_WINDOW_ACCESSIBILITY_MODULE_PATH_H_
#define CORVALET_WINDOW_ACCESSIBILITY_MODULE_PATH_H_

namespace corvalet {

extern const char* const kAccessibilityModule;

}  // namespace corvalet

#endif  // CORVALET_WINDOW_ACCESSIBILITY_MODULE_PATH_H_
