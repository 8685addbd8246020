// The dialogue's own texts, as the program prints them.
#pragma once

#include <string>

namespace kestrel::testing {

inline const std::string kTitle = " VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM";
inline const std::string kFirst = " BIRINCI SAYIYI GIRIN? ";
inline const std::string kSecond = " IKICI SAYIYI GIRIN? ";
inline const std::string kThird = " UCUNCU SAYIYI GIRIN? ";
// The title as redirected output carries it: with its line end.
inline const std::string kTitleLine = kTitle + "\r\n";

}  // namespace kestrel::testing
