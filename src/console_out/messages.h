// SPDX-License-Identifier: MIT
// The numbered texts of the run-time: errors, the report's parts and the dialogue's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel {

// High byte: the class; low byte: the number within the class.
using MessageId = uint16_t;

namespace message {
inline constexpr MessageId kOverflow = 0x1006;
inline constexpr MessageId kDivisionByZero = 0x100B;
inline constexpr MessageId kTypeMismatch = 0x100D;
inline constexpr MessageId kUnprintableError = 0x10FF;
inline constexpr MessageId kRedoFromStart = 0x8000;
inline constexpr MessageId kHitAnyKey = 0x8007;
inline constexpr MessageId kIn = 0x8008;
inline constexpr MessageId kModule = 0x800B;
inline constexpr MessageId kAtAddress = 0x800C;
inline constexpr MessageId kBreak = 0x800D;
inline constexpr MessageId kStop = 0x9006;
inline constexpr MessageId kRuntimeErrorPrefix = 0x9AFF;
}  // namespace message

// An error number raised with class 0 means the statement class.
constexpr MessageId WithStatementClass(MessageId id) {
  return (id >> 8) == 0 ? MessageId(0x1000 | id) : id;
}

// The text of the first record with this id, or nothing.
std::optional<std::string_view> LookUpMessage(MessageId id);

}  // namespace kestrel
