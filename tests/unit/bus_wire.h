// Messages as real buses sent them, for the tests of the bus messages and
// the exchanges: captured from a dbus-daemon and at-spi-bus-launcher (whose
// D-Bus is GDBus), or written by GDBus where a capture could not show the
// case (big-endian, an error, a uint32); and the few helpers that write and
// patch them.
#ifndef CORVALET_TESTS_UNIT_BUS_WIRE_H_
#define CORVALET_TESTS_UNIT_BUS_WIRE_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvalet::wire {

// Bytes written as hex digits, with spaces anywhere.
inline std::string Hex(std::string_view digits) {
  std::string bytes;
  int high = -1;
  for (const char c : digits) {
    if (c == ' ') {
      continue;
    }
    const int value = c >= 'a' ? c - 'a' + 10 : c - '0';
    if (value < 0 || value > 15) {
      throw std::invalid_argument("not a hex digit");
    }
    if (high < 0) {
      high = value;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + value));
      high = -1;
    }
  }
  return bytes;
}

// `message` with the bytes at `at` replaced by `bytes`.
inline std::string Patched(std::string message, std::size_t at, std::string_view bytes) {
  message.replace(at, bytes.size(), bytes);
  return message;
}

// The bus's reply to Hello (serial 1): ":1.2".
inline const std::string kHelloReply =
    Hex("6c020101 09000000 01000000 3d000000 06017300 04000000 3a312e32 00000000"
        "05017500 01000000 08016700 01730000 07017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 04000000 3a312e32 00");
// The signal NameAcquired that follows.
inline const std::string kNameAcquired =
    Hex("6c040101 09000000 02000000 8d000000 01016f00 15000000 2f6f7267 2f667265"
        "65646573 6b746f70 2f444275 73000000 02017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 03017300 0c000000 4e616d65 41637175"
        "69726564 00000000 06017300 04000000 3a312e32 00000000 08016700 01730000"
        "07017300 14000000 6f72672e 66726565 6465736b 746f702e 44427573 00000000"
        "04000000 3a312e32 00");
// The bus's reply to GetNameOwner("org.a11y.Bus") (serial 2): ":1.1".
inline const std::string kOwnerReply =
    Hex("6c020101 09000000 03000000 3d000000 06017300 04000000 3a312e32 00000000"
        "05017500 02000000 08016700 01730000 07017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 04000000 3a312e31 00");
// A reply to GetNameOwner (serial 2) that another client, ":1.7", sends:
// itself.
inline const std::string kOwnerForged =
    Hex("6c020001 09000000 09000000 30000000 07017300 04000000 3a312e37 00000000"
        "06017300 04000000 3a312e32 00000000 08016700 01730000 05017500 02000000"
        "04000000 3a312e37 00");
// The launcher's reply, from ":1.1", to Properties.Get (serial 3): <true>.
inline const std::string kTrueFromLauncher =
    Hex("6c020101 08000000 07000000 2d000000 06017300 04000000 3a312e32 00000000"
        "08016700 01760000 05017500 03000000 07017300 04000000 3a312e31 00000000"
        "01620000 01000000");
// The launcher's reply to GetAddress (serial 5).
inline const std::string kAddressReply =
    Hex("6c020101 4e000000 09000000 2d000000 06017300 04000000 3a312e32 00000000"
        "08016700 01730000 05017500 05000000 07017300 04000000 3a312e31 00000000"
        "49000000 756e6978 3a706174 683d2f72 6f6f742f 2e636163 68652f61 742d7370"
        "692f6275 735f312c 67756964 3d363437 65653165 32636335 65373366 65386465"
        "31363161 34366232 34316363 6600");
// kTrueFromLauncher in big-endian, as GDBus writes it.
inline const std::string kBigEndianTrue =
    Hex("42020001 00000008 00000007 00000030 07017300 00000004 3a312e31 00000000"
        "06017300 00000004 3a312e32 00000000 08016700 01760000 05017500 00000003"
        "01620000 00000001");
// The bus's error for GetNameOwner (serial 2) when nothing owns the name.
inline const std::string kNoOwnerError =
    Hex("6c030001 3d000000 04000000 78000000 07017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 04017300 29000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 2e457272 6f722e4e 616d6548 61734e6f 4f776e65"
        "72000000 00000000 06017300 04000000 3a312e32 00000000 08016700 01730000"
        "05017500 02000000 38000000 436f756c 64206e6f 74206765 74206f77 6e657220"
        "6f66206e 616d6520 276f7267 2e613131 792e4275 73273a20 6e6f2073 75636820"
        "6e616d65 00");
// The bus's reply to StartServiceByName (serial 3): 1, started.
inline const std::string kStarted =
    Hex("6c020001 04000000 05000000 40000000 07017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 06017300 04000000 3a312e32 00000000"
        "08016700 01750000 05017500 03000000 01000000");
// The bus's error for a call to ":1.1" (serial 3), gone meanwhile.
inline const std::string kCalleeGone =
    Hex("6c030001 39000000 06000000 78000000 07017300 14000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 00000000 04017300 29000000 6f72672e 66726565"
        "6465736b 746f702e 44427573 2e457272 6f722e53 65727669 6365556e 6b6e6f77"
        "6e000000 00000000 06017300 04000000 3a312e32 00000000 08016700 01730000"
        "05017500 03000000 34000000 54686520 6e616d65 203a312e 31207761 73206e6f"
        "74207072 6f766964 65642062 7920616e 79202e73 65727669 63652066 696c6573"
        "00");

}  // namespace corvalet::wire

#endif  // CORVALET_TESTS_UNIT_BUS_WIRE_H_
