// The console's own commands: GET, SET, CMDLIST, VARLIST and HELP.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "console/console.h"

namespace {

const char* const kListFooter = "-----------------------------------";

// The parser has checked word 1 against the variables before these run; the
// "DOES NOT EXIST." guards are for direct calls.
bool handleGet(std::vector<std::string>& words, Console* console) {
    const ConsoleVariable* variable = console->findVariable(words[1]);
    if (!variable) {
        console->print("\"%s\" DOES NOT EXIST.", words[1].c_str());
        return false;
    }
    switch (variable->type()) {
        case Integer: console->print("%s IS %d", words[1].c_str(), variable->getInt()); break;
        case Float:
            console->print("%s IS %f", words[1].c_str(), double(variable->getFloat()));
            break;
        case String:
            console->print("%s IS \"%s\"", words[1].c_str(), variable->getString().c_str());
            break;
        case Unknown: break;
    }
    return true;
}

// The value as atoi reads it (leading white space, a sign, the digits up to
// the first other character; none gives 0), but a value beyond the int range
// stops at its end instead of wrapping: SET FRAGLIMIT 4294967296 must not
// become 0.
int32_t integerValue(const std::string& value) {
    const long long v = std::strtoll(value.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// A value that does not convert is no error: the variable gets 0.
bool handleSet(std::vector<std::string>& words, Console* console) {
    ConsoleVariable* variable = console->findVariable(words[1]);
    if (!variable) {
        console->print("\"%s\" DOES NOT EXIST.", words[1].c_str());
        return false;
    }
    if (const SetGuard guard = console->setGuard(); guard && !guard(*variable, console))
        return true;
    const std::string& value = words[2];
    switch (variable->type()) {
        case Integer: variable->setInt(integerValue(value)); break;
        case Float: variable->setFloat(float(std::atof(value.c_str()))); break;
        case String: variable->setString(value); break;
        case Unknown: break;
    }
    console->print("DONE.");
    return true;
}

bool handleCmdList(std::vector<std::string>&, Console* console) {
    console->print("------------ COMMANDS -------------");
    for (const ConsoleCommand& command : console->commands()) {
        if (command.pattern.empty() || command.pattern[0][0] == '%') continue;
        console->addLine("  " + command.pattern[0]);
    }
    console->print("%s", kListFooter);
    return true;
}

const char* typeLabel(ConsoleVarType type) {
    switch (type) {
        case Integer: return "INTEGER ";
        case Float: return "FLOAT   ";
        case String: return "STRING  ";
        case Unknown: break;
    }
    return "UNKNOWN ";
}

bool handleVarList(std::vector<std::string>&, Console* console) {
    console->print("------------ VARIABLES ------------");
    for (const ConsoleVariable& variable : console->variables())
        console->addLine(std::string("  ") + typeLabel(variable.type()) + variable.name());
    console->print("%s", kListFooter);
    return true;
}

std::string patternText(const ConsoleCommand& command) {
    std::string text;
    for (const std::string& word : command.pattern) text += (text.empty() ? "" : " ") + word;
    return text;
}

// A word, then its help after the padding, so that a list lines up.
std::string helpLine(const std::string& word, const char* help) {
    constexpr size_t kColumn = 18;
    std::string line = word;
    line += std::string(line.size() < kColumn ? kColumn - line.size() : 1, ' ');
    return line + (help != nullptr ? help : "NO HELP.");
}

// The help, then what the table says of the value: its range, when it has
// one, and its start value.
std::string variableHelp(const ConsoleVariable& variable) {
    const SettingSpec* spec = variable.spec();
    if (spec == nullptr) return variable.name() + " - NO HELP.";
    std::string value = ". ";
    if (spec->type == Integer && spec->bounded()) {
        if (spec->high == std::numeric_limits<int32_t>::max())
            value += "AT LEAST " + std::to_string(spec->low) + ", ";
        else if (spec->low == std::numeric_limits<int32_t>::min())
            value += "AT MOST " + std::to_string(spec->high) + ", ";
        else
            value += std::to_string(spec->low) + " TO " + std::to_string(spec->high) + ", ";
    }
    value += "START ";
    value += spec->type == String ? "\"" + std::string(spec->startText) + "\""
                                  : std::to_string(spec->start);
    return variable.name() + " - " + spec->help + value + ".";
}

bool handleHelpList(std::vector<std::string>&, Console* console) {
    console->print("-------------- HELP ---------------");
    for (const ConsoleCommand& command : console->commands()) {
        if (command.pattern.empty() || command.pattern[0][0] == '%') continue;
        console->addLine("  " + helpLine(patternText(command), command.help));
    }
    for (const ConsoleVariable& variable : console->variables())
        console->addLine(
            "  " + helpLine(variable.name(), variable.spec() ? variable.spec()->help : nullptr));
    console->print("%s", kListFooter);
    return true;
}

// Every command with that word and the variable of that name, one line each.
bool handleHelp(std::vector<std::string>& words, Console* console) {
    const std::string& name = words[1];
    bool found = false;
    for (const ConsoleCommand& command : console->commands()) {
        if (command.pattern.empty() || command.pattern[0] != name) continue;
        console->addLine(patternText(command) + " - " + (command.help ? command.help : "NO HELP."));
        found = true;
    }
    if (const ConsoleVariable* variable = console->findVariable(name)) {
        console->addLine(variableHelp(*variable));
        found = true;
    }
    if (!found) console->print("NO COMMAND OR VARIABLE IS NAMED %s.", name.c_str());
    return found;
}

}  // namespace

void Console::registerHelp() {
    registerCommand("HELP", handleHelpList, "ONE LINE ON EVERY COMMAND AND VARIABLE");
    registerCommand("HELP %s", handleHelp, "WHAT A COMMAND OR VARIABLE DOES");
}

void Console::registerBuiltins() {
    if (builtinsRegistered_) return;
    builtinsRegistered_ = true;
    registerCommand("GET %v", handleGet, "SHOWS A VARIABLE'S VALUE");
    registerCommand("SET %v %s", handleSet, "GIVES A VARIABLE A VALUE");
    registerCommand("CMDLIST", handleCmdList, "LISTS THE COMMANDS");
    registerCommand("VARLIST", handleVarList, "LISTS THE VARIABLES");
}
