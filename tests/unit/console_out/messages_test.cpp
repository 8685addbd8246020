// SPDX-License-Identifier: MIT
#include "console_out/messages.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace kestrel {
namespace {

// Numbers from several classes go through one lookup. 0x1007 and 0x9802 are separate records with
// the same text, so a text alone does not tell which number it came from.
TEST(LookUpMessage, FindsEachClassAndNothingForUnknownNumbers) {
  EXPECT_EQ(LookUpMessage(0x1006), "Overflow");
  EXPECT_EQ(LookUpMessage(0x8000), "Redo from start");
  EXPECT_EQ(LookUpMessage(0x9A04), "R6004\r\n- DOS 2.10 or later required");
  EXPECT_EQ(LookUpMessage(0x1007), "Out of memory");
  EXPECT_EQ(LookUpMessage(0x9802), "Out of memory");
  // 0x103E lies in the gap between the records 0x1033 and 0x1044. An absent record must come back
  // as an empty result, not as an empty text or a neighbour's text.
  EXPECT_FALSE(LookUpMessage(0x103E).has_value());
  EXPECT_FALSE(LookUpMessage(0x0006).has_value());  // the class rule belongs to the callers
}

// Every record of the table, and no text for the numbers between them.
TEST(LookUpMessage, HasEveryRecordAndOnlyThose) {
  // A second copy of the table, kept by hand: a record added to the table inside the swept range
  // but not here fails the loop over the gaps below, and one removed from the table fails the
  // first loop.
  const std::pair<MessageId, std::string_view> records[] = {
      {0x1002, "Syntax error"},
      {0x1003, "RETURN without GOSUB"},
      {0x1004, "Out of DATA"},
      {0x1005, "Illegal function call"},
      {0x1006, "Overflow"},
      {0x1007, "Out of memory"},
      {0x1009, "Subscript out of range"},
      {0x100A, "Duplicate definition"},
      {0x100B, "Division by zero"},
      {0x100D, "Type mismatch"},
      {0x100E, "Out of string space"},
      {0x1010, "String formula too complex"},
      {0x1013, "No RESUME"},
      {0x1014, "RESUME without error"},
      {0x1033, "Internal error"},
      {0x1044, "Device unavailable"},
      {0x1046, "Permission denied"},
      {0x1049, "Feature unavailable"},
      {0x1050, "Feature removed"},
      {0x10FF, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x8001, "Bytes free"},
      {0x8006, "Random-number seed (-32768 to 32767)"},
      {0x8007, "Hit any key to return to system"},
      {0x8008, " in "},
      {0x8009, " of "},
      {0x800A, "line "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x800D, "*Break*"},
      {0x9000, "String space corrupt"},
      {0x9006, "STOP"},
      {0x9007, "Out of stack space"},
      {0x9400, "No line number in "},
      {0x9801, "Error during run-time initialization"},
      {0x9802, "Out of memory"},
      {0x9803, "DOS memory-arena error"},
      {0x9804, "Far heap corrupt"},
      {0x9A00, "R6000\r\n- stack overflow\r\n"},
      {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
      {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
      {0x9A04, "R6004\r\n- DOS 2.10 or later required"},
      {0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
      {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
      {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
      {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
      {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
      {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
      {0x9AFF, "\r\nrun-time error "},
  };
  // An absent record also fails here, because an empty result never equals a text. The hex output
  // affects just the failure message.
  for (auto [id, text] : records) EXPECT_EQ(LookUpMessage(id), text) << std::hex << id;
  // The sweep runs from 0x1000 to 0x9AFF, the last record, which is 35,584 numbers. A record
  // outside these bounds would go unnoticed, so a new class above 0x9AFF needs a higher limit.
  for (MessageId id = 0x1000; id < 0x9B00; ++id) {
    bool listed = false;
    for (auto [record, text] : records) listed = listed || record == id;
    // Listed numbers were compared with their texts above; what remains are the gaps, such as
    // 0x1008 between 0x1007 and 0x1009.
    if (!listed) {
      EXPECT_FALSE(LookUpMessage(id).has_value()) << std::hex << id;
    }
  }
}

// Each text the run-time names is the record it means.
TEST(LookUpMessage, GivesEachNamedTextItsRecord) {
  // Pairs each constant with its text instead of its number, so a constant that points at a
  // neighbouring record fails with the wrong text.
  const std::pair<MessageId, std::string_view> named[] = {
      {message::kOverflow, "Overflow"},
      {message::kDivisionByZero, "Division by zero"},
      {message::kTypeMismatch, "Type mismatch"},
      {message::kUnprintableError, "Unprintable error"},
      {message::kRedoFromStart, "Redo from start"},
      {message::kHitAnyKey, "Hit any key to return to system"},
      {message::kIn, " in "},
      {message::kModule, "module "},
      {message::kAtAddress, " at address "},
      {message::kBreak, "*Break*"},
      {message::kStop, "STOP"},
      {message::kOutOfStackSpace, "Out of stack space"},
      {message::kInitializationError, "Error during run-time initialization"},
      {message::kOutOfMemory, "Out of memory"},
      {message::kRuntimeErrorPrefix, "\r\nrun-time error "},
  };
  // Comparing texts cannot separate 0x1007 from 0x9802, as both read "Out of memory"; that is why
  // the class of this constant is checked on its own afterwards.
  for (auto [id, text] : named) EXPECT_EQ(LookUpMessage(id), text) << std::hex << id;
  // Out of memory has a record in two classes: the named one is that of start-up.
  EXPECT_EQ(ClassOf(message::kOutOfMemory), message_class::kInitialization);
}

// A number whose class part is zero gets 0x1000 added, and a number that already has a class
// passes through unchanged.
TEST(WithStatementClass, MapsClassZeroOnly) {
  EXPECT_EQ(WithStatementClass(6), 0x1006);
  // 62 is 0x3E, so the result is 0x1000 + 0x3E = 0x103E. That number has no record: the mapping
  // does not look at whether a text exists.
  EXPECT_EQ(WithStatementClass(62), 0x103E);
  EXPECT_EQ(WithStatementClass(0x800D), 0x800D);
}

}  // namespace
}  // namespace kestrel
