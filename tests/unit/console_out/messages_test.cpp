// SPDX-License-Identifier: MIT
#include "console_out/messages.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(LookUpMessage, FindsEachClassAndNothingForUnknownNumbers) {
  EXPECT_EQ(LookUpMessage(0x1006), "Overflow");
  EXPECT_EQ(LookUpMessage(0x8000), "Redo from start");
  EXPECT_EQ(LookUpMessage(0x9A04), "R6004\r\n- DOS 2.10 or later required");
  EXPECT_EQ(LookUpMessage(0x1007), "Out of memory");
  EXPECT_EQ(LookUpMessage(0x9802), "Out of memory");
  EXPECT_FALSE(LookUpMessage(0x103E).has_value());
  EXPECT_FALSE(LookUpMessage(0x0006).has_value());  // the class rule belongs to the callers
}

TEST(WithStatementClass, MapsClassZeroOnly) {
  EXPECT_EQ(WithStatementClass(6), 0x1006);
  EXPECT_EQ(WithStatementClass(62), 0x103E);
  EXPECT_EQ(WithStatementClass(0x800D), 0x800D);
}

}  // namespace
}  // namespace kestrel
