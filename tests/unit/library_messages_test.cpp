#include "window/accessibility/module/library_messages.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace corvalet {
namespace {

// Once for the process, as the module does it: GLib takes its writer once.
void Quiet() {
  static const bool once = (KeepLibraryMessagesQuiet(), true);
  static_cast<void>(once);
}

// NOLINTBEGIN(*-pro-type-vararg): GLib's logging is variadic
TEST(LibraryMessages, NoMessageOfTheLibrariesReachesStandardErrorOrOutput) {
  Quiet();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // What a bus client's range that ends before it begins has ATK say.
  g_log("Atk", G_LOG_LEVEL_CRITICAL, "%s",
        "atk_text_get_range_extents: assertion 'start_offset >= 0 && start_offset < "
        "end_offset' failed");
  g_return_if_fail_warning("Atk", "atk_text_get_range_extents", "start_offset < end_offset");
  g_warning("%s", "atk-bridge: Received bad UTF-8 string when emitting event");
  g_message("%s", "a message");
  g_log_structured("GLib", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", "a structured warning");
  g_printerr("%s\n", "printed on standard error");
  g_print("%s\n", "printed on standard output");
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LibraryMessagesDeathTest, AFatalMessageLeavesOneFixedLineAndNotItsText) {
  Quiet();
  EXPECT_DEATH(g_error("%s", "a client's text"),
               "^corvalet: the accessibility libraries failed\n$");
}
// NOLINTEND(*-pro-type-vararg)

}  // namespace
}  // namespace corvalet
