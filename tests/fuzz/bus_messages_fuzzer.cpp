// Fuzzes the bus messages against libdbus, the reference reader of the wire
// format: every reply the program takes, libdbus takes too
// (dbus_message_demarshal), as the same kind of message, with the same
// reply serial, sender and signature, and the same value where the program
// reads one; every call the program writes, libdbus reads back as written;
// every socket read from an address, written back, is that socket alone, in
// libdbus's reading too. And the two exchanges take any bytes, in any
// pieces, without fault.

#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "window/accessibility/bus_exchange.h"
#include "window/accessibility/bus_messages.h"

namespace {

using corvalet::BusReply;

void Fail(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

// (A macro, for the line of the check that failed.)
#define Check(condition) ((condition) ? void() : Fail(__LINE__))  // NOLINT

// libdbus's reading of the same message, held to the program's.
void CompareWithLibdbus(std::string_view message) {
  const std::optional<BusReply> reply = corvalet::ReadReply(message);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* theirs =
      dbus_message_demarshal(message.data(), static_cast<int>(message.size()), &error);
  dbus_error_free(&error);
  if (reply) {
    Check(theirs != nullptr);
    Check(dbus_message_get_type(theirs) ==
          (reply->error ? DBUS_MESSAGE_TYPE_ERROR : DBUS_MESSAGE_TYPE_METHOD_RETURN));
    Check(dbus_message_get_reply_serial(theirs) == reply->reply_serial);
    const char* sender = dbus_message_get_sender(theirs);
    Check(std::string_view(sender != nullptr ? sender : "") == reply->sender);
    Check(std::string_view(dbus_message_get_signature(theirs)) == reply->signature);
    DBusMessageIter iter;
    const bool has_value = dbus_message_iter_init(theirs, &iter) != 0;
    if (const std::optional<bool> value = corvalet::ReadBooleanVariant(*reply)) {
      DBusMessageIter variant;
      Check(has_value && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT);
      dbus_message_iter_recurse(&iter, &variant);
      Check(dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN);
      dbus_bool_t theirs_value = FALSE;
      dbus_message_iter_get_basic(&variant, &theirs_value);
      Check((theirs_value != 0) == *value);
    }
    if (const std::optional<std::string> text = corvalet::ReadString(*reply)) {
      Check(has_value && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING);
      const char* theirs_text = nullptr;
      dbus_message_iter_get_basic(&iter, &theirs_text);
      Check(*text == theirs_text);
    }
    if (const std::optional<std::uint32_t> number = corvalet::ReadUint32(*reply)) {
      Check(has_value && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32);
      dbus_uint32_t theirs_number = 0;
      dbus_message_iter_get_basic(&iter, &theirs_number);
      Check(*number == theirs_number);
    }
  }
  if (theirs != nullptr) {
    dbus_message_unref(theirs);
  }
}

// A call with `text` as its argument, read back by libdbus.
void CheckCall(const std::string& text) {
  if (dbus_validate_utf8(text.c_str(), nullptr) == 0 || text.find('\0') != std::string::npos) {
    return;
  }
  const std::string call =
      corvalet::MethodCall({.serial = 7,
                            .destination = ":1.1",
                            .path = "/org/a11y/bus",
                            .interface = "org.freedesktop.DBus.Properties",
                            .member = "Get",
                            .arguments = {std::string_view(text), std::uint32_t{5}}});
  DBusMessage* theirs = dbus_message_demarshal(call.data(), static_cast<int>(call.size()), nullptr);
  Check(theirs != nullptr);
  const char* argument = nullptr;
  dbus_uint32_t number = 0;
  Check(dbus_message_get_args(theirs, nullptr, DBUS_TYPE_STRING, &argument, DBUS_TYPE_UINT32,
                              &number, DBUS_TYPE_INVALID) != 0);
  Check(text == argument && number == 5);
  Check(std::string_view(dbus_message_get_destination(theirs)) == ":1.1");
  Check(dbus_message_get_serial(theirs) == 7);
  dbus_message_unref(theirs);
}

// Every socket an address names, written back alone.
void CheckSockets(const std::string& text) {
  for (const corvalet::BusSocket& socket : corvalet::BusSockets(text)) {
    const std::string address = corvalet::BusAddress(socket);
    Check(corvalet::BusSockets(address) == std::vector<corvalet::BusSocket>{socket});
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    Check(dbus_parse_address(address.c_str(), &entries, &count, nullptr) != 0);
    Check(count == 1 && std::string_view(dbus_address_entry_get_method(entries[0])) == "unix");
    const char* name =
        dbus_address_entry_get_value(entries[0], socket.abstract ? "abstract" : "path");
    Check(name != nullptr && socket.name == name);
    dbus_address_entries_free(entries);
  }
}

// The exchange fed `bytes`, `piece` at a time: whatever comes, it ends or
// waits, and sends only whole calls.
void FeedExchange(corvalet::BusExchange& exchange, std::string_view bytes, std::size_t piece) {
  for (std::size_t at = 0; at < bytes.size() && !exchange.over(); at += piece) {
    std::string sent;
    exchange.Take(bytes.substr(at, piece), sent);
    while (!sent.empty()) {
      if (sent.starts_with(corvalet::kBeginMessages)) {
        sent.erase(0, corvalet::kBeginMessages.size());
        continue;
      }
      const std::optional<std::size_t> length = corvalet::BusMessageLength(sent);
      Check(length && *length > 0 && *length <= sent.size());
      DBusMessage* call = dbus_message_demarshal(sent.data(), static_cast<int>(*length), nullptr);
      Check(call != nullptr && dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL);
      dbus_message_unref(call);
      sent.erase(0, *length);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Each message in turn, as the exchanges cut them.
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::optional<std::size_t> length = corvalet::BusMessageLength(rest);
    if (!length || *length == 0 || *length > rest.size()) {
      break;
    }
    CompareWithLibdbus(rest.substr(0, *length));
    rest.remove_prefix(*length);
  }

  CheckCall(bytes);
  CheckSockets(bytes);

  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 7;
  corvalet::AccessibilityQuestion question(1000);
  FeedExchange(question, bytes, piece);
  Check(!question.bus() || question.wanted());
  corvalet::BusGreeting greeting(1000);
  FeedExchange(greeting, bytes, piece);
  Check(!greeting.greeted() || greeting.over());
  return 0;
}
