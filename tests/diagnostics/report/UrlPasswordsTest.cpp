// Passwords in URLs' user information, masked in any value.
#include "diagnostics/report/UrlPasswords.h"

#include <gtest/gtest.h>

namespace {

using Varno::Common::DebugTools::MaskUrlPasswords;

TEST(UrlPasswords, OnlyThePasswordOfTheUserInformationIsMasked) {
    const struct {
        const char* Value;
        const char* Shown;
    } cases[] = {
        {"postgres://u:pw1@h/db", "postgres://u:********@h/db"},
        {"postgres://u:pw1@h:5432/db?sslmode=require#x", "postgres://u:********@h:5432/db?sslmode=require#x"},
        {"https://h.example/db", "https://h.example/db"},     // no user information
        {"ftp://anonymous@h/pub", "ftp://anonymous@h/pub"},   // a user without a password
        {"ftp://u:@h/pub", "ftp://u:@h/pub"},                 // an empty password
        {"https://h/a@b/c:d@e", "https://h/a@b/c:d@e"},       // '@' in the path
        {"https://u:p@h/a@b", "https://u:********@h/a@b"},    // ... behind user information
        {"https://h?to=u:p@x", "https://h?to=u:p@x"},         // ... in the query
        {"redis://:p4ss@h:6379", "redis://:********@h:6379"}, // a password without a user
        {"amqp://u:p@ss:w@rd@h/v", "amqp://u:********@h/v"},  // '@' and ':' in the password
        {"a://u:p1@h,b://v:p2@k;c://w:p3@m x://y:p4@n",       // several URLs
         "a://u:********@h,b://v:********@k;c://w:********@m x://y:********@n"},
        {"proxy.example:8080", "proxy.example:8080"},                  // no scheme, no user information
        {"u:pw2@proxy.example:8080", "u:********@proxy.example:8080"}, // no scheme
        {"//u:pw3@h/share", "//u:********@h/share"},                   // no scheme, network path
        {"git@github.com:o/r.git", "git@github.com:o/r.git"},          // a user and a host's colon
        {"Ann <ann@example.org>", "Ann <ann@example.org>"},            // an e-mail address
        {"/usr/bin:/bin", "/usr/bin:/bin"},
        {"", ""},
        {"@", "@"},
        {"://:@", "://:@"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskUrlPasswords(c.Value), c.Shown) << c.Value;
}

} // namespace
