// SPDX-License-Identifier: MIT
// The numbered texts of the run-time: errors, the report's parts and the dialogue's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel {

// High byte: the class; low byte: the number within the class.
using MessageId = uint16_t;

// The classes of the texts.
namespace message_class {
inline constexpr uint8_t kStatement = 0x10;          // errors of the program's statements
inline constexpr uint8_t kText = 0x80;               // texts of prompts and reports
inline constexpr uint8_t kFatal = 0x90;              // fatal errors while the program runs
inline constexpr uint8_t kMissingLineNumber = 0x94;  // the report without a line number
inline constexpr uint8_t kInitialization = 0x98;     // failures of start-up and of memory
inline constexpr uint8_t kLowestStartUp = 0x9A;      // printed with the run-time error prefix
}  // namespace message_class

constexpr uint8_t ClassOf(MessageId id) { return static_cast<uint8_t>(id >> 8); }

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
inline constexpr MessageId kOutOfStackSpace = 0x9007;
inline constexpr MessageId kInitializationError = 0x9801;
inline constexpr MessageId kOutOfMemory = 0x9802;
inline constexpr MessageId kRuntimeErrorPrefix = 0x9AFF;
}  // namespace message

// An error number raised with class 0 means the statement class.
constexpr MessageId WithStatementClass(MessageId id) {
  return ClassOf(id) == 0 ? MessageId(message_class::kStatement << 8 | id) : id;
}

// The text of the first record with this id, or nothing.
std::optional<std::string_view> LookUpMessage(MessageId id);

}  // namespace kestrel
