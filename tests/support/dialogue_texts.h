// SPDX-License-Identifier: MIT
// The dialogue's own texts and the run-time error report, as the program prints them.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::testing {

inline const std::string kTitle = " VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM";
inline const std::string kFirst = " BIRINCI SAYIYI GIRIN? ";
inline const std::string kSecond = " IKICI SAYIYI GIRIN? ";
inline const std::string kThird = " UCUNCU SAYIYI GIRIN? ";
// The title as redirected output carries it: with its line end.
inline const std::string kTitleLine = kTitle + "\r\n";
// The key wait after an error report or Break, with both handles on the terminal.
inline const std::string kHitAnyKey = "Hit any key to return to system";

// The error report names the statement that failed by its address; these are the three entries'
// (the input ending during the first entry reports 004B).
inline constexpr std::string_view kFirstEntryAddress = "004B";
inline constexpr std::string_view kSecondEntryAddress = "0074";
inline constexpr std::string_view kThirdEntryAddress = "009D";
// The report of an error that has no text of its own (as error 62 has none), up to the address.
inline constexpr std::string_view kReportStart =
    "Unprintable error in module KESTREL  at address 0F5C:";

// The report as it stands on the screen, without line ends.
inline std::string ReportText(std::string_view address) {
  return std::string(kReportStart).append(address);
}
// The report as redirected output carries it: on a line of its own.
inline std::string ReportLine(std::string_view address) {
  return "\r\n" + ReportText(address) + "\r\n";
}

}  // namespace kestrel::testing
