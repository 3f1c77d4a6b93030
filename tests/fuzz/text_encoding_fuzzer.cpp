// Fuzzes Tcl's text across the seam: any bytes decoded, encoded back to
// Tcl's form and decoded again come back the same, and wherever Tcl's own
// library defines a reading (its form of a text, in which every character is
// whole), Tcl_UtfToUniCharDString and Tcl_UniCharToUtfDString agree with it,
// and so do Tcl's counts of characters with the program's positions.

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "window/core/text_encoding.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The text in Tcl 8.6's own characters, UTF-16 units: a character beyond
// U+FFFF is a surrogate pair, and a lone surrogate is itself.
std::u16string Utf16(std::u32string_view text) {
  std::u16string units;
  for (const char32_t c : text) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10U));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FFU));
    } else {
      units += static_cast<char16_t>(c);
    }
  }
  return units;
}

// The bytes of `text` for Tcl, which follows a null pointer even for no
// bytes.
const char* NotNull(std::string_view text) { return text.empty() ? "" : text.data(); }

// What Tcl reads of `bytes`, in its own characters.
std::u16string TclReads(std::string_view bytes) {
  Tcl_DString read;
  Tcl_DStringInit(&read);
  const Tcl_UniChar* units =
      Tcl_UtfToUniCharDString(NotNull(bytes), static_cast<int>(bytes.size()), &read);
  std::u16string result(reinterpret_cast<const char16_t*>(units),
                        static_cast<std::size_t>(Tcl_DStringLength(&read)) / 2);
  Tcl_DStringFree(&read);
  return result;
}

// What Tcl writes of its characters `units`.
std::string TclWrites(const std::u16string& units) {
  Tcl_DString written;
  Tcl_DStringInit(&written);
  const char* bytes = Tcl_UniCharToUtfDString(reinterpret_cast<const Tcl_UniChar*>(units.c_str()),
                                              static_cast<int>(units.size()), &written);
  std::string result(bytes, static_cast<std::size_t>(Tcl_DStringLength(&written)));
  Tcl_DStringFree(&written);
  return result;
}

// `bytes` with each C0 80 written as the NUL it stands for.
std::string WithNul(std::string_view bytes) {
  std::string plain;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.substr(i, 2) == "\xC0\x80") {
      plain += '\0';
      ++i;
    } else {
      plain += bytes[i];
    }
  }
  return plain;
}

// Whether `bytes` hold what Tcl 8.6 reads otherwise than as its manual says
// of bytes that start no character. Tcl reads a four-byte sequence in two
// steps: its high surrogate from the first three bytes, its low one from the
// last with the first; so it reads a byte of F0 to F7 whose sequence is cut
// short as a lone high surrogate, and a continuation byte just after a high
// surrogate as a low one.
bool ReadOtherwiseByTcl(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if ((byte(i) & 0xF8U) == 0xF0U) {
      return true;
    }
    if (byte(i) == 0xED && i + 3 < bytes.size() && (byte(i + 1) & 0xF0U) == 0xA0U &&
        (byte(i + 2) & 0xC0U) == 0x80U && (byte(i + 3) & 0xC0U) == 0x80U) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv) {
  static_assert(sizeof(Tcl_UniChar) == sizeof(char16_t), "Tcl 8.6's characters are UTF-16 units");
  Tcl_FindExecutable((*argv)[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const corvalet::SecretCodePoints decoded = corvalet::DecodeTclText(bytes);
  const std::u32string text(decoded.view());
  Check(text.size() <= bytes.size());
  for (const char32_t c : text) {
    Check(c <= 0x10FFFF);
  }

  // Sent on as UTF-8 and handed back in Tcl's form, the text is unchanged.
  const corvalet::SecretUtf8 utf8 = corvalet::EncodeUtf8(text);
  const corvalet::SecretUtf8 tcl_text = corvalet::EncodeTclText(utf8.view());
  const std::string_view tcl(tcl_text.view());
  const corvalet::SecretCodePoints back = corvalet::DecodeTclText(tcl);
  Check(back.view() == text);
  // Tcl's form holds no NUL byte and no four-byte sequence.
  for (const char byte : tcl) {
    Check(byte != '\0' && (static_cast<std::uint8_t>(byte) & 0xF8U) != 0xF0U);
  }

  // Tcl reads that form as the same characters, and writes the characters
  // back as that form.
  const std::u16string units = Utf16(text);
  Check(TclReads(tcl) == units);
  Check(TclWrites(units) == tcl);
  Check(static_cast<std::size_t>(Tcl_NumUtfChars(NotNull(tcl), static_cast<int>(tcl.size()))) ==
        units.size());

  // Tcl reads the same characters from plain UTF-8 too, four-byte
  // sequences and all.
  Check(TclReads(utf8.view()) == units);
  // And from any bytes, where a byte that starts no character stands for
  // itself, as Tcl's manual has it; but where Tcl 8.6 reads otherwise.
  if (!ReadOtherwiseByTcl(bytes)) {
    Check(TclReads(bytes) == units);
  }

  // UTF-8 for Tk to hand on is the same bytes, but for NUL written as C0 80,
  // and decodes to the same text.
  const corvalet::SecretUtf8 for_tk = corvalet::EncodeTclUtf8(bytes);
  Check(for_tk.view().find('\0') == std::string_view::npos);
  Check(WithNul(for_tk.view()) == WithNul(bytes));
  const corvalet::SecretCodePoints from_tk = corvalet::DecodeTclText(for_tk.view());
  Check(from_tk.view() == text);

  // Positions: Tcl's index of each code point is the number of Tcl's
  // characters before it, and goes back to the same code point; past the
  // end, one each. Tried at a few positions, for a linear cost.
  const std::size_t step = text.size() / 16 + 1;
  std::size_t before = 0;
  for (std::size_t i = 0; i <= text.size() + 2; ++i) {
    if (i % step == 0 || i >= text.size()) {
      const std::size_t index = corvalet::TclIndex(text, i);
      Check(index == before);
      Check(corvalet::CodePointIndex(text, index) == i);
      if (i < text.size() && text[i] >= 0x10000) {
        // Between the two surrogates, the character counts as before.
        Check(corvalet::CodePointIndex(text, index + 1) == i + 1);
      }
    }
    before += i < text.size() && text[i] >= 0x10000 ? 2 : 1;
  }
  return 0;
}
