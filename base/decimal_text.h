#pragma once
// Numbers as decimal text, through one routine: each integer type that
// std::to_string is called with brings its own copy of the conversion.
#include <cstdint>
#include <string>

// The digits of `number`, as std::to_string writes them.
std::string decimalText(std::uint64_t number);
// The same for a signed number: a '-' before the digits of a negative one.
std::string signedDecimalText(std::int64_t number);
