#include "window/defences/script_folders.h"

#include <tcl.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "window/defences/trusted_folders.h"

namespace corvalet {
namespace {

Tcl_Obj* GlobalVariable(Tcl_Interp* interp, const char* name, const char* element = nullptr) {
  return Tcl_GetVar2Ex(interp, name, element, TCL_GLOBAL_ONLY);
}

}  // namespace

void KeepLibraryPathsAbsolute() {
  // Each a path, or (as FONTCONFIG_PATH, XCURSOR_PATH and XLOCALEDIR are) a
  // list of them separated by ":", which keeps its absolute ones.
  for (const char* name :
       {"TCL_LIBRARY", "TK_LIBRARY", "FONTCONFIG_PATH", "FONTCONFIG_FILE", "FONTCONFIG_SYSROOT",
        "XCURSOR_PATH", "XLOCALEDIR", "XCOMPOSEFILE", "XCMSDB", "XKEYSYMDB"}) {
    const char* paths = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
    if (paths == nullptr) {
      continue;
    }
    const std::string kept = PlainAbsolutePaths(paths);
    if (kept.empty()) {
      unsetenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
    } else if (kept != paths) {
      setenv(name, kept.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): one thread
    }
  }
}

bool KeepToSystemTclDirectories(Interpreter& tcl) {
  Tcl_Interp* interp = tcl.interp();
  Tcl_Obj* library = GlobalVariable(interp, "tcl_library");
  if (library == nullptr ||
      !tcl.Call({Word("file"), Word("dirname"), library}, "corvalet: cannot find Tcl's library")) {
    return false;
  }
  TrustedFolders trusted;
  trusted.Add(Tcl_GetString(library));
  trusted.Add(tcl.Result());
  // The user's TCLLIBPATH is the user's own, but for relative entries, which
  // would lead to wherever the program is started.
  for (Tcl_Obj* list :
       {GlobalVariable(interp, "tcl_pkgPath"), GlobalVariable(interp, "env", "TCLLIBPATH")}) {
    for (const std::string& folder : ListElements(list)) {
      trusted.Add(folder);
    }
  }

  const HeldWord kept(Tcl_NewListObj(0, nullptr), HeldWord::Kind::kPlain);
  for (const std::string& folder : ListElements(GlobalVariable(interp, "auto_path"))) {
    if (trusted.Hold(folder)) {
      Tcl_ListObjAppendElement(nullptr, kept.get(), Word(folder));
    }
  }
  if (Tcl_SetVar2Ex(interp, "auto_path", nullptr, kept.get(), TCL_GLOBAL_ONLY) == nullptr) {
    tcl.Report("corvalet: cannot set Tcl's package path");
    return false;
  }

  // Tcl sets its module path up when first asked, here, with a script it
  // loads from the package path kept above. It adds the binary's lib/ among
  // its own directories; that goes again.
  constexpr std::string_view kModulePathFailure = "corvalet: cannot set Tcl's module path";
  if (!tcl.Call({Word("::tcl::tm::path"), Word("list")}, kModulePathFailure)) {
    return false;
  }
  for (const std::string& folder : ListElements(Tcl_GetObjResult(interp))) {
    if (!trusted.Hold(folder) &&
        !tcl.Call({Word("::tcl::tm::path"), Word("remove"), Word(folder)}, kModulePathFailure)) {
      return false;
    }
  }
  return true;
}

}  // namespace corvalet
