// UTF-8 and the wide characters (UTF-16) of the Windows calls.
#pragma once

#include <string>

namespace dos::windows {

std::wstring widen(const std::string& utf8);
std::string narrow(const wchar_t* wide);

} // namespace dos::windows
