// The Tk paths of the window's seven widgets: start-up makes each under its
// path, the actions reach the two fields by theirs, and the accessibility
// bridge reads every part of the window by the same.
#ifndef CORVALET_WINDOW_TK_WIDGET_PATHS_H_
#define CORVALET_WINDOW_TK_WIDGET_PATHS_H_

namespace corvalet {

inline constexpr const char* kCreditLabel = ".creditLabel";
inline constexpr const char* kGenerateButton = ".generateButton";
inline constexpr const char* kClearButton = ".clearButton";
inline constexpr const char* kCopyButton = ".copyButton";
inline constexpr const char* kIndicationLabel = ".indicationLabel";
inline constexpr const char* kMaxNumberEntry = ".maxNumberEntry";
inline constexpr const char* kPasswordOutput = ".passwordOutput";

}  // namespace corvalet

#endif  // CORVALET_WINDOW_TK_WIDGET_PATHS_H_
