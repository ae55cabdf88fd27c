// Money as the player reads it: yuan with exactly two decimals. A balance is a 32-bit float, so the
// difference of two balances carries noise in its low digits (1.5f - 1.2f is 0.29999995); cutting
// it to 7 significant digits first keeps that noise out of every label and message.
#pragma once

#include <string>

namespace game {

// 0.29999995f -> "0.30"; 0 -> "0.00"; -0.3f -> "-0.30".
std::string MoneyText(float yuan);
// The same amount as a number (7 significant digits), for events that carry it (0.3).
float MoneyValue(float yuan);

}  // namespace game
