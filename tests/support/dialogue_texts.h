// The dialogue's own texts, as the program prints them.
#pragma once

#include <string>

namespace kestrel::testing {

inline const std::string kTitleText = " VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM";
inline const std::string kFirstPrompt = " BIRINCI SAYIYI GIRIN? ";
inline const std::string kSecondPrompt = " IKICI SAYIYI GIRIN? ";
inline const std::string kThirdPrompt = " UCUNCU SAYIYI GIRIN? ";

}  // namespace kestrel::testing
