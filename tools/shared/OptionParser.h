#pragma once
// The command line of every tool, parsed GNU-style from a table of options:
// short options (-s200, -s 200, clusters like -hv), long options with the
// value attached (--size=200) or separate (--size 200), options and operands
// in any order, "--" ending the options and "-" alone an operand.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tessera::Tool {

// A wrong command line: the tools print it with a hint to --help and exit
// with kExitUsage (ToolMain.h).
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename TId>
struct TOptionSpec {
    const char* Long; // without the leading "--"
    char Short;       // 0: long form only
    bool TakesValue;
    TId Id;
};

// Calls onOption(option, name, value) for each option in the order given, name
// as the user wrote it ("-s", "--size") and value empty for an option without
// one, and onOperand(text) for each operand. Raises TUsageError "unknown
// option '--NAME'" / "unknown option '-X'", "option 'NAME' needs a value" and
// "option '--NAME' takes no value".
template <typename TId, typename TOnOption, typename TOnOperand>
void ParseOptions(std::span<const TOptionSpec<TId>> table, const std::vector<std::string>& arguments,
                  TOnOption&& onOption, TOnOperand&& onOperand) {
    const auto byLong = [&](const std::string& name) -> const TOptionSpec<TId>* {
        for (const TOptionSpec<TId>& option : table)
            if (name == option.Long) return &option;
        return nullptr;
    };
    const auto byShort = [&](char letter) -> const TOptionSpec<TId>* {
        for (const TOptionSpec<TId>& option : table)
            if (option.Short != 0 && option.Short == letter) return &option;
        return nullptr;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            for (++i; i < arguments.size(); ++i) onOperand(arguments[i]);
            break;
        }
        if (argument.size() > 2 && argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const TOptionSpec<TId>* option = byLong(name);
            if (!option) throw TUsageError("unknown option '--" + name + "'");
            std::string value;
            if (option->TakesValue) {
                if (equals != std::string::npos)
                    value = argument.substr(equals + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    throw TUsageError("option '--" + name + "' needs a value");
            } else if (equals != std::string::npos) {
                throw TUsageError("option '--" + name + "' takes no value");
            }
            onOption(*option, "--" + name, value);
            continue;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            // A cluster of short options; one that takes a value ends it.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const std::string name = std::string("-") + argument[k];
                const TOptionSpec<TId>* option = byShort(argument[k]);
                if (!option) throw TUsageError("unknown option '" + name + "'");
                if (!option->TakesValue) {
                    onOption(*option, name, std::string());
                    continue;
                }
                std::string value;
                if (k + 1 < argument.size())
                    value = argument.substr(k + 1);
                else if (i + 1 < arguments.size())
                    value = arguments[++i];
                else
                    throw TUsageError("option '" + name + "' needs a value");
                onOption(*option, name, value);
                break;
            }
            continue;
        }
        onOperand(argument);
    }
}

// The whole number value (an optional '+' first) of option, within
// minimum..maximum. Raises TUsageError "invalid number 'VALUE' for OPTION"
// when it is none, and "invalid WHAT 'VALUE' for OPTION (MINIMUM to
// MAXIMUMUNIT)" when it is out of range.
int32_t RequireInRange(const std::string& option, const std::string& value, const char* what, int32_t minimum,
                       int32_t maximum, const char* unit);

} // namespace Tessera::Tool
