// The table of GS1 application identifiers, by the General Specifications'
// AI list: fixed-length numeric fields, variable-length alphanumeric ones,
// and the mixed ones (digits first, then text).

#include "encoder/Gs1Identifiers.h"

#include <array>

namespace Varno::Common::QRCode::Gs1 {

namespace {

// N: all digits, fixed length.
constexpr TIdentifier N(std::string_view ai, int32_t length, int32_t check = 0) {
    // Both bounds and the digit count are the same length. The check digit need not be the last
    // digit: 8006 has 18 digits with the check digit at 14.
    return {ai, length, length, length, check};
}
// N..: up to length digits.
constexpr TIdentifier NUpTo(std::string_view ai, int32_t length, int32_t check = 0) {
    // The minimum is 1, so an empty field is out of bounds here too.
    return {ai, 1, length, length, check};
}
// X..: up to length characters of set 82.
constexpr TIdentifier XUpTo(std::string_view ai, int32_t length) { return {ai, 1, length, 0, 0}; }
// N digits + X.. or N digits + N..: a fixed numeric part, then up to more characters.
constexpr TIdentifier NThenX(std::string_view ai, int32_t digits, int32_t more, int32_t check = 0) {
    // The further characters are optional, so the fixed part alone is a full field: 253 takes 13
    // to 30 characters, of which the first 13 are digits.
    return {ai, digits, digits + more, digits, check};
}
// Digits equals MaxLength here, so the optional part must be numeric as well: 391n takes 3 to 18
// digits.
constexpr TIdentifier NThenN(std::string_view ai, int32_t digits, int32_t more, int32_t check = 0) {
    return {ai, digits, digits + more, digits + more, check};
}

// FindIdentifier takes the first match, so an exact AI must stand before a pattern that also
// covers it. Each entry's check position must lie within both MinLength and Digits, because
// CheckField reads that character as a digit without testing again.
constexpr std::array kIdentifiers = {
    N("00", 18, 18),
    N("01", 14, 14),
    N("02", 14, 14),
    N("03", 14, 14),
    XUpTo("10", 20),
    N("11", 6),
    N("12", 6),
    N("13", 6),
    N("15", 6),
    N("16", 6),
    N("17", 6),
    N("20", 2),
    XUpTo("21", 20),
    XUpTo("22", 20),
    XUpTo("235", 28),
    XUpTo("240", 30),
    XUpTo("241", 30),
    NUpTo("242", 6),
    XUpTo("243", 20),
    XUpTo("250", 30),
    XUpTo("251", 30),
    NThenX("253", 13, 17, 13),
    XUpTo("254", 20),
    NThenN("255", 13, 12, 13),
    NUpTo("30", 8),
    N("310n", 6),
    N("311n", 6),
    N("312n", 6),
    N("313n", 6),
    N("314n", 6),
    N("315n", 6),
    N("316n", 6),
    N("32nn", 6),
    N("330n", 6),
    N("331n", 6),
    N("332n", 6),
    N("333n", 6),
    N("334n", 6),
    N("335n", 6),
    N("336n", 6),
    N("337n", 6),
    N("34nn", 6),
    N("350n", 6),
    N("351n", 6),
    N("352n", 6),
    N("353n", 6),
    N("354n", 6),
    N("355n", 6),
    N("356n", 6),
    N("357n", 6),
    N("36nn", 6),
    NUpTo("37", 8),
    NUpTo("390n", 15),
    NThenN("391n", 3, 15),
    NUpTo("392n", 15),
    NThenN("393n", 3, 15),
    N("394n", 4),
    N("395n", 6),
    XUpTo("400", 30),
    XUpTo("401", 30),
    N("402", 17, 17),
    XUpTo("403", 30),
    N("410", 13, 13),
    N("411", 13, 13),
    N("412", 13, 13),
    N("413", 13, 13),
    N("414", 13, 13),
    N("415", 13, 13),
    N("416", 13, 13),
    N("417", 13, 13),
    XUpTo("420", 20),
    NThenX("421", 3, 9),
    N("422", 3),
    NThenN("423", 3, 12),
    N("424", 3),
    NThenN("425", 3, 12),
    N("426", 3),
    XUpTo("427", 3),
    N("7001", 13),
    XUpTo("7002", 30),
    N("7003", 10),
    NUpTo("7004", 4),
    XUpTo("7005", 12),
    N("7006", 6),
    NThenN("7007", 6, 6),
    XUpTo("7008", 3),
    XUpTo("7009", 10),
    XUpTo("7010", 2),
    XUpTo("7020", 20),
    XUpTo("7021", 20),
    XUpTo("7022", 20),
    XUpTo("7023", 30),
    NThenX("703n", 3, 27),
    XUpTo("710", 20),
    XUpTo("711", 20),
    XUpTo("712", 20),
    XUpTo("713", 20),
    XUpTo("714", 20),
    XUpTo("715", 20),
    N("8001", 14),
    XUpTo("8002", 20),
    NThenX("8003", 14, 16, 14),
    XUpTo("8004", 30),
    N("8005", 6),
    N("8006", 18, 14),
    XUpTo("8007", 34),
    NThenN("8008", 8, 4),
    XUpTo("8010", 30),
    NUpTo("8011", 12),
    XUpTo("8012", 20),
    XUpTo("8013", 25),
    N("8017", 18, 18),
    N("8018", 18, 18),
    NUpTo("8019", 10),
    XUpTo("8020", 25),
    N("8026", 18),
    XUpTo("8110", 70),
    N("8111", 4),
    XUpTo("8112", 70),
    XUpTo("8200", 70),
    XUpTo("90", 30),
    XUpTo("9n", 90), // 91 .. 99 (90 matched first, above)
};

// The sizes must agree, so "310" does not match "310n", while "3102" does: its last digit falls on
// the n.
bool Matches(std::string_view pattern, std::string_view ai) noexcept {
    if (pattern.size() != ai.size()) return false;
    for (size_t i = 0; i < ai.size(); ++i)
        if (pattern[i] != ai[i] && !(pattern[i] == 'n' && ai[i] >= '0' && ai[i] <= '9')) return false;
    return true;
}

} // namespace

// The first entry that matches: an AI listed before a range that holds it (90 before 9n) is its own.
const TIdentifier* FindIdentifier(std::string_view ai) noexcept {
    // The result points into the constant table, so it stays valid for the whole run and nobody
    // frees it.
    for (const TIdentifier& id : kIdentifiers)
        if (Matches(id.Pattern, ai)) return &id;
    return nullptr;
}

// Only the first two digits count, so 3102 is covered by "31" and 414 by "41". Prefixes such as 04
// or 19 have no entry in kIdentifiers; ParseBracketed has already refused those AIs when it asks
// here.
bool HasPredefinedLength(std::string_view ai) noexcept {
    static constexpr std::string_view kPrefixes[] = {"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
                                                     "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};
    for (std::string_view p : kPrefixes)
        if (ai.substr(0, 2) == p) return true;
    return false;
}

// Runs from the right, the weight switching between 3 and 1 through 4 - weight. For 0952123454321
// the sum is 77, so the check digit is 10 - 7 = 3. The outer modulo turns 10 into 0 when the sum
// is a multiple of ten. The argument must hold digits only and leave out the check digit itself.
int32_t CheckDigitOf(std::string_view digits) noexcept {
    int32_t sum = 0, weight = 3;
    for (size_t i = digits.size(); i-- > 0; weight = 4 - weight) sum += weight * (digits[i] - '0');
    return (10 - sum % 10) % 10;
}

// The 62 letters and digits plus the 20 signs below make the 82 characters. A space, "#" and "$"
// are not among them, nor is any byte beyond ASCII.
bool IsSet82(char c) noexcept {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return std::string_view("!\"%&'()*+,-./:;<=>?_").find(c) != std::string_view::npos;
}

} // namespace Varno::Common::QRCode::Gs1
