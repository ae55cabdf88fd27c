// IdentityNumber: GB 11643 with its region table.
#include "backend/rules/IdentityNumber.h"

#include <algorithm>
#include <cctype>

namespace srv {
namespace {

// clang-format off
constexpr int kRegions[] = {11, 12, 13, 14, 15, 21, 22, 23, 31, 32, 33, 34, 35, 36, 37, 41, 42, 43,
                            44, 45, 46, 50, 51, 52, 53, 54, 61, 62, 63, 64, 65, 71, 81, 82, 91};
// Each weight is a power of two modulo 11, from 2^17 for the first digit down to 2^1 for the last.
constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
// Indexed by the weighted sum modulo 11. The sum plus the check value must leave 1: remainder 3
// needs 9 (3 + 9 = 12), and remainder 2 needs 10, written as 'x'.
constexpr char kCheck[11] = {'1', '0', 'x', '9', '8', '7', '6', '5', '4', '3', '2'};
// clang-format on

int Digits(std::string_view text) {
    // Does not check its input: the caller must have made sure that the text is all digits and
    // short enough for an int.
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsRealDate(int year, int month, int day) {
    constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1800 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
        return false;
    }
    // 2000 is a leap year and 1900 is not. February has 29 in the table, so only this test refuses
    // the 29th in other years.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

}  // namespace

bool IsValidIdentityNumber(std::string_view n) {
    // The size test must come first: the later reads and substr calls rely on 18 characters, and
    // Digits relies on the first 17 being digits.
    if (n.size() != 18 || n[0] == '0' ||
        !std::all_of(n.begin(), n.begin() + 17, [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    if (std::find(std::begin(kRegions), std::end(kRegions), Digits(n.substr(0, 2))) == std::end(kRegions)) {
        return false;
    }
    if (!IsRealDate(Digits(n.substr(6, 4)), Digits(n.substr(10, 2)), Digits(n.substr(12, 2)))) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        sum += (n[i] - '0') * kWeights[i];
    }
    // The cast matters because tolower is undefined for negative char values. The last character
    // has no digit test of its own; the comparison with the table refuses anything else.
    char last = static_cast<char>(std::tolower(static_cast<unsigned char>(n[17])));
    return last == kCheck[sum % 11];
}

}  // namespace srv
