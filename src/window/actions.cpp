/*
 * Actions of the three buttons, all working on one ActionContext that ConnectActions stores in a
 * file-level pointer; each action returns at once while that pointer is null. Generate reads the
 * count field through ReadCount and, on any verdict but accepted, shows an error box with that
 * verdict's message. Otherwise it makes a password of the read length and puts it in place of the
 * output field's text. Clear empties both fields; Copy encodes the output field's text as UTF-8
 * for the clipboard and confirms with an information box.
 */
#include "window/actions.h"

#include <string_view>

#include "generation/password_generator.h"
#include "generation/random_source.h"
#include "window/core/count_reading.h"
#include "window/core/text_encoding.h"

namespace corvalet {
namespace {

ActionContext* connected = nullptr;

constexpr std::string_view kValuesError = "Values Error";
constexpr std::string_view kGenerateError = "Generate Error";
constexpr std::string_view kCopyError = "Copy Error";
constexpr std::string_view kCopied = "Password Copied!";

// The error text for each rejected verdict; kAccepted gives an empty view, which LetsGenerate
// never shows because it returns earlier for that verdict.
std::string_view CountMessage(CountVerdict verdict) {
  switch (verdict) {
    case CountVerdict::kEmpty:
      return "Please enter a number of characters.";
    case CountVerdict::kNotANumber:
      return "The amount of characters must be a number.";
    case CountVerdict::kTooSmall:
      return "The amount of characters must be above 6 characters.";
    case CountVerdict::kTooLarge:
      return "The amount of characters must be lower than 300 characters.";
    case CountVerdict::kAccepted:
      break;
  }
  return {};
}

}  // namespace

void ConnectActions(ActionContext* context) { connected = context; }

void LetsGenerate() {
  if (connected == nullptr) {
    return;
  }
  ActionContext& window = *connected;
  const SecretCodePoints count = window.MaxNumberEntry.Text();
  const CountReading reading = ReadCount(count.view());
  if (reading.verdict != CountVerdict::kAccepted) {
    window.message_box.Show(MessageKind::kError, kValuesError, CountMessage(reading.verdict));
    return;
  }

  SecretUtf8 password;
  try {
    password = Generator(reading.count, window.random_source);
  } catch (const RandomSourceError&) {
    // An earlier password left in the field would pass for a new one.
    window.PasswordOutput.DeleteAll();
    window.streams.ReportError("corvalet: no password made: the system's random source failed");
    window.message_box.Show(MessageKind::kError, kGenerateError,
                            "No password could be made: the system's random source failed.");
    return;
  }
  // Emptying first makes the insertion replace the old password rather than join it.
  window.PasswordOutput.DeleteAll();
  window.PasswordOutput.InsertAtStart(password.view());
  window.streams.WriteLine("Password generated!");
}

void Clearer() {
  if (connected == nullptr) {
    return;
  }
  connected->PasswordOutput.DeleteAll();
  connected->MaxNumberEntry.DeleteAll();
}

void Copy() {
  if (connected == nullptr) {
    return;
  }
  ActionContext& window = *connected;
  const SecretCodePoints text = window.PasswordOutput.Text();
  // An empty output field gets an error box instead of an empty clipboard.
  if (text.empty()) {
    window.message_box.Show(MessageKind::kError, kCopyError,
                            "Please generate a password to copy it.");
    return;
  }
  const SecretUtf8 utf8 = EncodeUtf8(text.view());
  // A clipboard failure is only reported on standard error: no box is shown, and the field keeps
  // its text.
  if (!window.clipboard.Replace(utf8.view())) {
    window.streams.ReportError("corvalet: the password could not be put on the clipboard");
    return;
  }
  window.message_box.Show(MessageKind::kInformation, kCopied,
                          "Your password has been copied to your clipboard.");
}

}  // namespace corvalet
