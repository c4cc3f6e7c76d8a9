#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_keys.hpp"

namespace console {
namespace {

// The screen column of the editor's cursor for an entry typed right behind
// the prompt "? " on an 80-column screen.
int columnBehindPrompt(const LineEditor& editor) {
  return (2 + editor.cursor()) % 80 + 1;
}

// Applies the keys in turn; returns how many were refused.
int applyAll(LineEditor& editor, const std::vector<Key>& keys) {
  int refused = 0;
  for (const Key key : keys) {
    if (editor.apply(key, columnBehindPrompt(editor)) == EditOutcome::Refused) {
      ++refused;
    }
  }
  return refused;
}

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string text;
  int cursor;
  bool insertMode;
  int refused;
};

TEST(LineEditor, AppliesEditingKeys) {
  using enum KeyKind;
  // Columns: keys typed behind the prompt; the entry, its cursor index, the
  // insert mode and the number of refused keys after them. Expected values
  // follow the editing keys' rules (a tab stop is every eighth screen column;
  // the entry starts at column 3).
  const EditCase cases[] = {
      {"typing appends", keyScript("145"), "145", 3, false, 0},
      {"Esc erases the whole entry", keyScript("123", Escape, "45"), "45", 2, false, 0},
      {"overtype replaces", keyScript("145", Left, Left, "0"), "105", 2, false, 0},
      {"insert moves the rest right", keyScript("145", Left, Left, Insert, "0"), "1045", 2, true,
       0},
      {"Ins twice is overtype again", keyScript("145", Left, Left, Insert, Insert, "0"), "105", 2,
       false, 0},
      {"insert at the end appends", keyScript("14", Insert, "5"), "145", 3, true, 0},
      {"Left ends insert mode", keyScript("145", Left, Insert, Left, "0"), "105", 2, false, 0},
      {"Right ends insert mode", keyScript("145", Left, Left, Left, Insert, Right, "0"), "105", 2,
       false, 0},
      {"End ends insert mode", keyScript("145", Left, Insert, End, "0"), "1450", 4, false, 0},
      {"Esc ends insert mode", keyScript("1", Insert, Escape), "", 0, false, 0},
      {"Ctrl+End erases to the end", keyScript("12345", Left, Left, Insert, CtrlEnd), "123", 3,
       false, 0},
      {"Del closes up", keyScript("1234", Left, Left, Delete), "124", 2, false, 0},
      {"Del at the end does nothing", keyScript("12", Delete), "12", 2, false, 0},
      {"Backspace at the end", keyScript("1234", Backspace), "123", 3, false, 0},
      {"Backspace inside closes up", keyScript("1234", Left, Backspace), "124", 2, false, 0},
      {"Backspace at the start does nothing", keyScript("1", Left, Backspace), "1", 0, false, 0},
      {"Backspace keeps insert mode", keyScript("123", Left, Insert, Backspace, "9"), "193", 2,
       true, 0},
      {"Left stops at the start", keyScript("1", Left, Left), "1", 0, false, 0},
      {"Right stops at the end", keyScript("12", Left, Left, Right, Right, Right), "12", 2, false,
       0},
      {"Tab at column 3 enters 6 blanks", keyScript(Tab), "      ", 6, false, 0},
      {"Tab at column 4", keyScript("a", Tab), "a     ", 6, false, 0},
      {"Tab at column 8 enters 1 blank", keyScript("abcde", Tab), "abcde ", 6, false, 0},
      {"Tab at column 9 enters 8 blanks", keyScript("abcdef", Tab), "abcdef        ", 14, false, 0},
      {"Tab overtypes", keyScript("12345678", std::vector<Key>(8, Key{Left}), Tab), "      78", 6,
       false, 0},
      {"Tab inserts in insert mode", keyScript("12", Left, Left, Insert, Tab), "      12", 6, true,
       0},
      {"refused keys change nothing", keyScript("12", Refused, Refused, "3"), "123", 3, false, 2},
      {"an interrupted wait changes nothing", keyScript("1", Interrupted, "2"), "12", 2, false, 0},
      {"control bytes are kept as typed", keyScript(Key{Character, '\x01'}, Key{Character, '\x80'}),
       "\x01\x80", 2, false, 0},
  };
  for (const EditCase& c : cases) {
    LineEditor editor;
    const int refused = applyAll(editor, c.keys);
    EXPECT_EQ(editor.text(), c.text) << c.name;
    EXPECT_EQ(editor.cursor(), c.cursor) << c.name;
    EXPECT_EQ(editor.insertMode(), c.insertMode) << c.name;
    EXPECT_EQ(refused, c.refused) << c.name;
  }
}

TEST(LineEditor, EnterBreakAndEndOfInputEndTheEntry) {
  using enum KeyKind;
  struct {
    KeyKind kind;
    EditOutcome outcome;
  } const cases[] = {{Enter, EditOutcome::Accepted},
                     {Break, EditOutcome::Break},
                     {EndOfInput, EditOutcome::InputEnded}};
  for (const auto& c : cases) {
    LineEditor editor;
    applyAll(editor, keyScript("12", Left, Insert));
    EXPECT_EQ(editor.apply(Key{c.kind}, 4), c.outcome) << static_cast<int>(c.kind);
    EXPECT_EQ(editor.text(), "12") << static_cast<int>(c.kind);
    if (c.kind != EndOfInput) {
      EXPECT_FALSE(editor.insertMode()) << static_cast<int>(c.kind);
    }
  }
}

class FullEntry : public testing::Test {
 protected:
  void fillTo(int length) {
    applyAll(editor_, keyScript(std::string(static_cast<std::size_t>(length), 'A')));
  }
  LineEditor editor_;
};

TEST_F(FullEntry, RefusesThe256thCharacter) {
  fillTo(LineEditor::kMaxLength);
  EXPECT_EQ(editor_.apply(Key{KeyKind::Character, 'B'}, 18), EditOutcome::Refused);
  EXPECT_EQ(editor_.length(), LineEditor::kMaxLength);
  EXPECT_EQ(editor_.text().back(), 'A');
}

TEST_F(FullEntry, InsertingIntoAFullEntryIsRefusedOvertypingIsNot) {
  fillTo(LineEditor::kMaxLength);
  applyAll(editor_, keyScript(KeyKind::Left, KeyKind::Insert));
  EXPECT_EQ(editor_.apply(Key{KeyKind::Character, 'B'}, 17), EditOutcome::Refused);
  editor_.apply(Key{KeyKind::Insert}, 17);
  EXPECT_EQ(editor_.apply(Key{KeyKind::Character, 'B'}, 17), EditOutcome::Edited);
  EXPECT_EQ(editor_.length(), LineEditor::kMaxLength);
  EXPECT_EQ(editor_.text().back(), 'B');
}

TEST_F(FullEntry, TabMayNotBringTheEntryTo255) {
  // Columns 4 and 5 are five and four blanks short of the tab stop at 8.
  fillTo(250);
  EXPECT_EQ(editor_.apply(Key{KeyKind::Tab}, 4), EditOutcome::Refused);
  EXPECT_EQ(editor_.length(), 250);
  EXPECT_EQ(editor_.apply(Key{KeyKind::Tab}, 5), EditOutcome::Edited);
  EXPECT_EQ(editor_.length(), 254);
  EXPECT_EQ(editor_.cursor(), 254);
}

struct CharacterCase {
  const char* name;
  std::vector<Key> keys;
  // The entry's bytes as typed, and as the screen shows it (one byte per
  // character), its length in characters.
  std::string text;
  std::string shown;
  int length;
};

// The console reads every entry with one editor: what the last entry left
// (its text, its cursor, insert mode, a UTF-8 character still awaiting its
// bytes) is gone from the next.
TEST(LineEditor, ARestartedEntryStartsAfresh) {
  using enum KeyKind;
  LineEditor editor;
  applyAll(editor, keyScript("12", Left, Insert, "\xc3"));
  ASSERT_TRUE(editor.insertMode());

  editor.restart();

  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(editor.cursor(), 0);
  EXPECT_FALSE(editor.insertMode());
  // A continuation byte now is a character of its own.
  applyAll(editor, keyScript("\xa9"));
  EXPECT_EQ(editor.length(), 1);
}

TEST(LineEditor, AUtf8CharacterIsOneCharacter) {
  using enum KeyKind;
  // Columns: the keys (each byte comes as a character key of its own); the
  // entry's bytes, what the screen shows and its length after them.
  const CharacterCase cases[] = {
      {"two bytes",
       keyScript("1\xc3\xa9"
                 "2"),
       "1\xc3\xa9"
       "2",
       "1\xc3"
       "2",
       3},
      {"three bytes", keyScript("\xe2\x82\xac"), "\xe2\x82\xac", "\xe2", 1},
      {"four bytes",
       keyScript("\xf0\x9f\x98\x80"
                 "5"),
       "\xf0\x9f\x98\x80"
       "5",
       "\xf0"
       "5",
       2},
      {"one Backspace takes it out whole", keyScript("1\xe2\x82\xac", Backspace), "1", "1", 1},
      {"one Del takes it out whole",
       keyScript("\xc3\xa9"
                 "1",
                 Left, Left, Delete),
       "1", "1", 1},
      {"overtyped whole",
       keyScript("\xe2\x82\xac"
                 "1",
                 Left, Left, "x"),
       "x1", "x1", 2},
      {"inserted whole", keyScript("12", Left, Insert, "\xc3\xa9"),
       "1\xc3\xa9"
       "2",
       "1\xc3"
       "2",
       3},
      {"cut short by another byte",
       keyScript("\xe2\x82"
                 "x"),
       "\xe2\x82"
       "x",
       "\xe2\x82"
       "x",
       3},
      {"cut short by another key", keyScript("\xe2\x82", Left, "x"), "\xe2x", "\xe2x", 2},
      {"an overlong form is two bytes", keyScript("\xc0\x80"), "\xc0\x80", "\xc0\x80", 2},
      {"a surrogate is three bytes", keyScript("\xed\xa0\x80"), "\xed\xa0\x80", "\xed\xa0\x80", 3},
      {"beyond U+10FFFF is four bytes", keyScript("\xf4\x90\x80\x80"), "\xf4\x90\x80\x80",
       "\xf4\x90\x80\x80", 4},
      {"a lone continuation byte", keyScript("\xa9"), "\xa9", "\xa9", 1},
  };
  for (const CharacterCase& c : cases) {
    LineEditor editor;
    EXPECT_EQ(applyAll(editor, c.keys), 0) << c.name;
    EXPECT_EQ(editor.text(), c.text) << c.name;
    EXPECT_EQ(editor.shown(), c.shown) << c.name;
    EXPECT_EQ(editor.length(), c.length) << c.name;
  }
}

TEST_F(FullEntry, AUtf8CharacterCountsOnceTowardTheLimit) {
  fillTo(LineEditor::kMaxLength - 1);
  applyAll(editor_, keyScript("\xe2\x82\xac"));
  EXPECT_EQ(editor_.length(), LineEditor::kMaxLength);
  EXPECT_TRUE(editor_.text().ends_with("\xe2\x82\xac"));
  EXPECT_EQ(editor_.apply(Key{KeyKind::Character, '\xc3'}, 18), EditOutcome::Refused);
}

}  // namespace
}  // namespace console
