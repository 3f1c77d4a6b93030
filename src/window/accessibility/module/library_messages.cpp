#include "window/accessibility/module/library_messages.h"

#include <glib.h>
#include <unistd.h>

#include <string_view>

namespace corvalet {
namespace {

// What a fatal message leaves on standard error, as GLib then aborts.
constexpr std::string_view kLibraryFailed = "corvalet: the accessibility libraries failed\n";

// A fatal message is followed by GLib's abort: one line says why the
// program ends, and never the message itself, which may quote what a
// client sent.
void ReportIfFatal(GLogLevelFlags level) {
  if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) != 0) {
    const ssize_t ignored = write(STDERR_FILENO, kLibraryFailed.data(), kLibraryFailed.size());
    static_cast<void>(ignored);
  }
}

GLogWriterOutput Write(GLogLevelFlags level, const GLogField* /*fields*/, gsize /*count*/,
                       gpointer /*data*/) {
  ReportIfFatal(level);
  return G_LOG_WRITER_HANDLED;
}

void Handle(const gchar* /*domain*/, GLogLevelFlags level, const gchar* /*message*/,
            gpointer /*data*/) {
  ReportIfFatal(level);
}

void Print(const gchar* /*text*/) {}

}  // namespace

void KeepLibraryMessagesQuiet() {
  // The old-style log (g_warning, g_critical, g_return_if_fail) goes to the
  // default handler of every domain that has none of its own, the
  // structured log to the writer; both are the module's.
  g_log_set_default_handler(Handle, nullptr);
  g_log_set_writer_func(Write, nullptr, nullptr);
  g_set_print_handler(Print);
  g_set_printerr_handler(Print);
}

}  // namespace corvalet
