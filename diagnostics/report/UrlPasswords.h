#pragma once
// The passwords that URLs carry in their user information, kept out of the
// process report's environment section whatever the variable's name.

#include <string>

namespace Varno::Common::DebugTools {

// text with the password of every "user:password@" user information written
// as "********"; everything else unchanged. A URL is a word of text (words end
// at blanks, ',' and ';'); its authority starts after its first "//" (or at
// the word's start when it has none, as in "user:password@host:port") and
// ends at the first '/', '?' or '#' behind that. The user information is the
// authority up to its last '@' (passwords with '@' in them are common); the
// password is what follows its first ':'. An empty password stays empty.
std::string MaskUrlPasswords(const std::string& text);

} // namespace Varno::Common::DebugTools
