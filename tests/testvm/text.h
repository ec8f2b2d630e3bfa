#pragma once
// Conversions between the text forms a VM meets: the ANSI code page of the
// process, Java's UTF-16 strings and JNI's modified UTF-8.
#include <string>

namespace testvm {

std::u16string ansiToUtf16(const std::string& text);
// Characters the code page cannot show become '?', as Java's encoder does.
std::string utf16ToAnsi(const std::u16string& text);

std::u16string modifiedUtf8ToUtf16(const char* text);
std::string utf16ToModifiedUtf8(const std::u16string& text);

// The code units as four hex digits each, concatenated.
std::string utf16Hex(const std::u16string& text);

std::u16string asciiToUtf16(const std::string& text);
std::wstring toWide(const std::u16string& text);

// "java/lang/String" -> "java.lang.String".
std::string dottedName(const std::string& internalName);

}  // namespace testvm
