// The console's own commands: GET, SET, CMDLIST and VARLIST.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

}  // namespace

void Console::registerBuiltins() {
    if (builtinsRegistered_) return;
    builtinsRegistered_ = true;
    registerCommand("GET %v", handleGet);
    registerCommand("SET %v %s", handleSet);
    registerCommand("CMDLIST", handleCmdList);
    registerCommand("VARLIST", handleVarList);
}
