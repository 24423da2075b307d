// Utils: strict conversions from text to booleans, integers, characters, floating-point numbers and pointers.
// Each conversion has a checked form (returns false and leaves the output untouched on bad text) and a value
// form that treats bad text as a programming error and fails an assertion naming the call.
#pragma once

#include <string>

// "true" or "false", nothing else.
bool ToBool(const std::string& s, bool* result);
bool ToBool(const std::string& s);

// Optional "-", then digits 0-9, A-Z, a-z whose values are below the base. "-0" is refused, and so is a
// leading zero before more digits unless allowed. The value must fit in 32 bits.
bool ToInt(const std::string& s, int* result, int base, bool allow_leading_zeros);
int ToInt(const std::string& s, int base = 10);

// ToInt, then the value must fit in 16 bits.
bool ToShort(const std::string& s, short* result, int base, bool allow_leading_zeros);
short ToShort(const std::string& s, int base = 10);

// A quoted character ("'a'") or a decimal number from 0 to 255.
bool ToChar(const std::string& s, char* result, bool allow_leading_zeros);
char ToChar(const std::string& s);

// Optional "-", digits with at most one ".", no leading zero before a digit; negative zero is refused.
bool ToDouble(const std::string& s, double* result);
double ToDouble(const std::string& s);
bool ToFloat(const std::string& s, float* result);
float ToFloat(const std::string& s);

// At most 8 hexadecimal digits without prefix; the empty text gives null.
bool ToPointer(const std::string& s, void** result);
void* ToPointer(const std::string& s);
