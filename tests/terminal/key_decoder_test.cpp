/*
 * Checks which keys a KeyDecoder makes of the bytes a terminal sends, with no terminal and no
 * clock. Each row of kCases becomes a test of its own: decode() feeds the row's bytes one by one
 * to a new decoder, and a row that ends in silence then calls expire(), which stands for the
 * time-out. The keys must match the row's in number and order. Two tests outside the table look at
 * the decoder's own state: what pending() says between bytes, and that expire() makes up no key
 * when nothing is held.
 */
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_printer.hpp"

namespace terminal {
namespace {

using console::Key;
using console::KeyKind;

Key character(char c) {
  return Key{KeyKind::Character, c};
}
const Key kEnter{KeyKind::Enter};
// Expected for both 0x7f and 0x08. The forward kDelete comes from a sequence such as "\x1b[3~",
// never from the byte 0x7f.
const Key kBackspace{KeyKind::Backspace};
const Key kDelete{KeyKind::Delete};
const Key kLeft{KeyKind::Left};
const Key kRight{KeyKind::Right};
const Key kEnd{KeyKind::End};
// With End the modifier counts: "\x1b[1;5F" gives this key, while "\x1b[1;2F" gives kEnd. With the
// arrows it does not: "\x1b[1;5C" is still kRight.
const Key kCtrlEnd{KeyKind::CtrlEnd};
const Key kEscape{KeyKind::Escape};
const Key kTab{KeyKind::Tab};
const Key kInsert{KeyKind::Insert};
// The key of byte 0x03. It is not KeyKind::Interrupted, which the key source gives when a signal
// ends its wait; no row here expects that.
const Key kBreak{KeyKind::Break};
// One for a whole sequence that has no key here, however long: "\x1b[1;2;3X" gives a single
// kRefused. A sequence cut short or too long differs, as it gives no key at all, which a row shows
// by leaving it out of its list.
const Key kRefused{KeyKind::Refused};

// Feeds every byte, then, when quietAfter is set, tells the decoder that no
// further byte came in time.
std::vector<Key> decode(const std::string& bytes, bool quietAfter) {
  // New for each call, because the decoder remembers earlier bytes: an ESC or a '\r' left from one
  // row would change the first key of the next.
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const char byte : bytes) {
    // A byte can give no key, one or two. In "\033a" the ESC gives none, since a sequence may
    // follow; the 'a' then gives Escape and 'a' together. The cast keeps a byte such as 0xe9 at
    // 233 where char is signed, instead of a negative number.
    const KeyDecoder::Keys fed = decoder.feed(static_cast<unsigned char>(byte));
    keys.insert(keys.end(), fed.begin(), fed.end());
  }
  // Without this step a held ESC stays undecided: "\x1b" alone would give an empty list instead of
  // kEscape. Rows that pass false thus also prove that feed() gave all their keys without waiting
  // for a time-out.
  if (quietAfter) {
    // There may be nothing to add even when bytes were held: "\x1b[" expires as kRefused, but
    // "\x1b[1;5" is dropped and gives no key.
    if (const auto key = decoder.expire()) {
      keys.push_back(*key);
    }
  }
  return keys;
}

// The rows of kCases fill these fields by position, so a change of their order must be made in the
// table too. Family and name together form the test's name.
struct DecoderCase {
  const char* family;
  const char* name;
  std::string bytes;
  bool quietAfter;
  // The complete result in order; an empty list means that the bytes must vanish without a key.
  std::vector<Key> keys;
};

// googletest finds this through the argument's namespace, so it must stay in the same one as
// DecoderCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const DecoderCase& test, std::ostream* out) {
  *out << test.family << " " << test.name;
}

// Columns: the terminal family, the key pressed, the bytes the terminal sends
// for it, whether the input then stays quiet past the time-outs, and the keys
// the editor must get. The byte strings are those the terminals' own
// documentation gives (xterm's control sequences, the VT220 manual, the Linux
// console's codes, the rxvt manual, the terminfo entries of tmux and screen)
// and what tmux 3.3 was seen to send; the keys follow the program's key list.
const DecoderCase kCases[] = {
    // Plain bytes, the same from every terminal and from a pipe.
    {"bytes", "Digits", "150", false, {character('1'), character('5'), character('0')}},
    {"bytes", "CarriageReturn", "\r", false, {kEnter}},
    {"bytes", "LineFeed", "\n", false, {kEnter}},
    {"bytes",
     "CrLfIsOneEnter",
     "1\r\n2\r\n",
     false,
     {character('1'), kEnter, character('2'), kEnter}},
    {"bytes", "CrCrLfIsTwoEnters", "\r\r\n", false, {kEnter, kEnter}},
    {"bytes", "LfLfIsTwoEnters", "\n\n", false, {kEnter, kEnter}},
    {"bytes", "LfCrIsTwoEnters", "\n\r", false, {kEnter, kEnter}},
    {"bytes", "Delete0x7F", "\x7f", false, {kBackspace}},
    {"bytes", "Backspace0x08", "\b", false, {kBackspace}},
    {"bytes", "Tab", "\t", false, {kTab}},
    {"bytes", "CtrlCIsTheBreak", "\x03", false, {kBreak}},
    {"bytes", "OtherControlIsACharacter", "\x01", false, {character('\x01')}},
    {"bytes", "HighByteIsACharacter", "\xe9", false, {character('\xe9')}},
    {"bytes", "LoneEscape", "\x1b", true, {kEscape}},
    // ESC and a byte that starts no sequence: Esc, then the byte's own key.
    {"bytes", "EscapeThenAKey", "\033a", false, {kEscape, character('a')}},
    {"bytes",
     "EscapeThenDigits",
     "123\x1b"
     "45",
     false,
     {character('1'), character('2'), character('3'), kEscape, character('4'), character('5')}},
    {"bytes", "EscapeThenEnter", "Y\x1b\r", false, {character('Y'), kEscape, kEnter}},
    {"bytes", "EscapeThenBackspace", "\x1b\x7f", false, {kEscape, kBackspace}},
    {"bytes", "EscapeThenHighByte", "\x1b\xe9", false, {kEscape, character('\xe9')}},
    {"bytes", "EscapeThenLineFeedAfterReturn", "\r\x1b\n", false, {kEnter, kEscape, kEnter}},
    {"bytes", "TwoEscapesAreOne", "\x1b\x1b", true, {kEscape}},
    {"bytes", "TwoEscapesThenAKey", "\x1b\x1bx", false, {kEscape, character('x')}},
    {"bytes", "AltBracketAlone", "\x1b[", true, {kRefused}},
    {"bytes", "AltOAlone", "\x1bO", true, {kRefused}},

    {"xterm", "Left", "\x1b[D", false, {kLeft}},
    {"xterm", "Right", "\x1b[C", false, {kRight}},
    {"xterm", "LeftApplication", "\x1bOD", false, {kLeft}},
    {"xterm", "RightApplication", "\x1bOC", false, {kRight}},
    {"xterm", "CtrlRightActsAsRight", "\x1b[1;5C", false, {kRight}},
    {"xterm", "End", "\x1b[F", false, {kEnd}},
    {"xterm", "EndApplication", "\x1bOF", false, {kEnd}},
    {"xterm", "CtrlEnd", "\x1b[1;5F", false, {kCtrlEnd}},
    {"xterm", "ShiftEndActsAsEnd", "\x1b[1;2F", false, {kEnd}},
    {"xterm", "OldCtrlEnd", "\x1bO5F", false, {kCtrlEnd}},
    {"xterm", "Insert", "\x1b[2~", false, {kInsert}},
    {"xterm", "Delete", "\x1b[3~", false, {kDelete}},
    {"xterm", "CtrlDeleteActsAsDelete", "\x1b[3;5~", false, {kDelete}},
    {"xterm", "KeypadEnter", "\x1bOM", false, {kEnter}},
    {"xterm", "Home", "\x1b[H", false, {kRefused}},
    {"xterm", "HomeApplication", "\x1bOH", false, {kRefused}},
    {"xterm", "Up", "\x1b[A", false, {kRefused}},
    {"xterm", "DownApplication", "\x1bOB", false, {kRefused}},
    {"xterm", "F1", "\x1bOP", false, {kRefused}},
    {"xterm", "F4", "\x1bOS", false, {kRefused}},
    {"xterm", "F5", "\x1b[15~", false, {kRefused}},
    {"xterm", "F12", "\x1b[24~", false, {kRefused}},
    {"xterm", "ShiftF1", "\x1b[1;2P", false, {kRefused}},
    {"xterm", "ShiftTab", "\x1b[Z", false, {kRefused}},
    {"xterm", "PageUp", "\x1b[5~", false, {kRefused}},

    {"vt220", "Find", "\x1b[1~", false, {kRefused}},
    {"vt220", "InsertHere", "\x1b[2~", false, {kInsert}},
    {"vt220", "Remove", "\x1b[3~", false, {kDelete}},
    {"vt220", "Select", "\x1b[4~", false, {kEnd}},
    {"vt220", "CtrlSelect", "\x1b[4;5~", false, {kCtrlEnd}},
    {"vt220", "NextScreen", "\x1b[6~", false, {kRefused}},
    {"vt220", "F6", "\x1b[17~", false, {kRefused}},
    {"vt220", "F11", "\x1b[23~", false, {kRefused}},
    {"vt220", "PF1", "\x1bOP", false, {kRefused}},

    {"linux", "F1", "\x1b[[A", false, {kRefused}},
    {"linux", "F5", "\x1b[[E", false, {kRefused}},
    {"linux", "Home", "\x1b[1~", false, {kRefused}},
    {"linux", "End", "\x1b[4~", false, {kEnd}},
    {"linux", "Left", "\x1b[D", false, {kLeft}},
    {"linux", "Backspace", "\x7f", false, {kBackspace}},

    {"rxvt", "Home", "\x1b[7~", false, {kRefused}},
    {"rxvt", "End", "\x1b[8~", false, {kEnd}},
    {"rxvt", "CtrlEnd", "\x1b[8^", false, {kCtrlEnd}},
    {"rxvt", "CtrlEndXtermForm", "\x1b[8;5~", false, {kCtrlEnd}},
    {"rxvt", "ShiftEndActsAsEnd", "\x1b[8$", false, {kEnd}},
    {"rxvt", "CtrlShiftEndActsAsEnd", "\x1b[8@", false, {kEnd}},
    {"rxvt", "CtrlInsert", "\x1b[2^", false, {kInsert}},
    {"rxvt", "ShiftDelete", "\x1b[3$", false, {kDelete}},
    {"rxvt", "CtrlLeft", "\x1bOd", false, {kLeft}},
    {"rxvt", "ShiftRight", "\x1b[c", false, {kRight}},
    {"rxvt", "CtrlUp", "\x1bOa", false, {kRefused}},
    {"rxvt", "F1", "\x1b[11~", false, {kRefused}},
    {"rxvt", "ShiftF11", "\x1b[23$", false, {kRefused}},
    {"rxvt", "CtrlF1", "\x1b[11^", false, {kRefused}},
    {"rxvt", "AltRight", "\x1b\x1b[C", false, {kRight}},

    {"tmux", "Home", "\x1b[1~", false, {kRefused}},
    {"tmux", "End", "\x1b[4~", false, {kEnd}},
    {"tmux", "CtrlEnd", "\x1b[1;5F", false, {kCtrlEnd}},
    {"tmux", "CtrlLeft", "\x1b[1;5D", false, {kLeft}},
    {"tmux", "CtrlHome", "\x1b[1;5H", false, {kRefused}},
    {"tmux", "F1", "\x1bOP", false, {kRefused}},
    {"tmux", "BackTab", "\x1b[Z", false, {kRefused}},

    {"screen", "Home", "\x1b[1~", false, {kRefused}},
    {"screen", "End", "\x1b[4~", false, {kEnd}},
    {"screen", "LeftApplication", "\x1bOD", false, {kLeft}},
    {"screen", "Insert", "\x1b[2~", false, {kInsert}},
    {"screen", "Delete", "\x1b[3~", false, {kDelete}},
    {"screen", "F10", "\x1b[21~", false, {kRefused}},

    // Bracketed-paste markers vanish; what lies between them is typed.
    {"paste", "MarkersSwallowed", "\x1b[200~7\r\x1b[201~", false, {character('7'), kEnter}},

    // Sequences no key of ours sends are refused whole, never typed.
    {"unknown", "DeviceAttributes", "\x1b[?1;2c", false, {kRefused}},
    {"unknown", "ManyParameters", "\x1b[1;2;3X", false, {kRefused}},
    {"unknown", "Intermediate", "\x1b[2 q", false, {kRefused}},
    {"unknown", "KittyKey", "\x1b[97;5u", false, {kRefused}},
    {"unknown", "ThenTyping", "\x1b[99~x", false, {kRefused, character('x')}},

    // A control byte breaks a sequence: it is dropped, the byte counts.
    {"broken", "ByCarriageReturn", "\x1b[1\r", false, {kEnter}},
    {"broken", "ByEscape", "\x1b[1\x1b[D", false, {kLeft}},
    {"broken", "Ss3ByBackspace", "\x1bO\x7f", false, {kBackspace}},
    {"broken", "EscapeThenBreak", "\x1b\x03", false, {kEscape, kBreak}},
    {"broken", "LinuxByTab", "\x1b[[\t", false, {kTab}},
    {"broken", "CutShortAtTimeOut", "\x1b[1;5", true, {}},
    {"broken", "LinuxCutShortAtTimeOut", "\x1b[[", true, {}},
    {"broken", "ExactlyMaximumLength", "\x1b[" + std::string(28, '0') + "2~", false, {kInsert}},
    {"broken",
     "OverMaximumLength",
     "\x1b[" + std::string(29, '0') + "2~x",
     false,
     {character('x')}},
    {"broken",
     "OverMaximumLengthThenEnter",
     "\x1b[" + std::string(40, '1') + "\r",
     false,
     {kEnter}},
};

// Holds no state, as each test makes its decoder inside decode().
class KeyDecoderTest : public testing::TestWithParam<DecoderCase> {};

TEST_P(KeyDecoderTest, GivesTheKeys) {
  const DecoderCase& test = GetParam();
  // The bytes are added to the message in escaped form, so that an ESC can be read in the failure
  // and does not act on the terminal showing it.
  EXPECT_EQ(decode(test.bytes, test.quietAfter), test.keys)
      << test.family << " " << test.name << ": " << testing::PrintToString(test.bytes);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecoderCase>& info) {
                           // googletest needs unique names of letters, digits and underscores. The
                           // family keeps them apart where names repeat: F1 gives xterm_F1,
                           // linux_F1, rxvt_F1 and tmux_F1.
                           return std::string(info.param.family) + "_" + info.param.name;
                         });

// Follows the Delete key, ESC [ 3 ~, byte by byte. The reader of the bytes needs the kind of wait,
// as an ESC alone may be a key already while a begun sequence may not.
TEST(KeyDecoder, SaysHowLongToWaitForTheNextByte) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.pending(), KeyDecoder::Wait::None);
  decoder.feed(0x1b);
  EXPECT_EQ(decoder.pending(), KeyDecoder::Wait::LoneEscape);
  // From here on the ESC can no longer turn out to be the Esc key: silence now would give
  // kRefused, as the row AltBracketAlone shows.
  decoder.feed('[');
  EXPECT_EQ(decoder.pending(), KeyDecoder::Wait::SequenceByte);
  decoder.feed('3');
  EXPECT_EQ(decoder.pending(), KeyDecoder::Wait::SequenceByte);
  const KeyDecoder::Keys keys = decoder.feed('~');
  // Keys is a type of its own, so it is copied into a vector to be compared.
  EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), std::vector<Key>{kDelete});
  // The final byte must clear the wait, or a reader would go on timing a sequence that is
  // complete.
  EXPECT_EQ(decoder.pending(), KeyDecoder::Wait::None);
}

TEST(KeyDecoder, ExpiringWithNothingHeldGivesNothing) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.expire(), std::nullopt);
  // The '\r' gives its Enter at once. The decoder still has to remember it, so that a '\n' right
  // behind gives no second Enter, but that memory is not a held key and must not come out of
  // expire().
  decoder.feed('\r');
  EXPECT_EQ(decoder.expire(), std::nullopt);
}

}  // namespace
}  // namespace terminal
