// The console's registry of commands and variables, and the parser that runs
// one line against it.
#include <algorithm>

#include "console/console.h"

namespace {

bool isPlaceholder(const std::string& patternWord) {
    return !patternWord.empty() && patternWord[0] == '%';
}

// A sign or a decimal point is no digit, so "-5" and ".5" fail where a number is expected, while
// "5X" passes.
bool beginsWithDigit(const std::string& word) {
    return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

}  // namespace

// Quotes switch grouping on and off wherever they stand, even inside a word: A"B C"D gives the one
// word AB CD. An unclosed quote groups to the end of the line, and a pair with nothing between
// adds no word.
std::vector<std::string> tokenize(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            // Runs of spaces, and spaces at either end, must not produce empty words: the command
            // lists read the first character of a pattern word unchecked.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool ConsoleCommand::takesRest() const { return !pattern.empty() && pattern.back() == "%r"; }

// Literal words compare exactly, case included. The word count is part of the match, which is how
// "HELP" and "HELP %s" stay two commands.
bool ConsoleCommand::matches(const std::vector<std::string>& words) const {
    if (takesRest() ? words.size() < pattern.size() : words.size() != pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (!isPlaceholder(pattern[i]) && pattern[i] != words[i]) return false;
    return true;
}

// Checks every placeholder position and reports each failure, so one line may
// print several messages. Only the first character of a number is tested.
bool ConsoleCommand::validate(const std::vector<std::string>& words) const {
    bool valid = true;
    const size_t count = std::min(pattern.size(), words.size());
    for (size_t i = 0; i < count; ++i) {
        // A lone "%" has no type letter and accepts whatever word stands there.
        if (!isPlaceholder(pattern[i]) || pattern[i].size() < 2) continue;
        switch (pattern[i][1]) {
            case 'd':
            case 'n':
            case 'f':
                if (!beginsWithDigit(words[i])) {
                    // Words are counted from 1 for the player, so a bad words[1] is reported as
                    // word 2.
                    if (owner) owner->print("ERROR: EXPECTED NUMBER IN WORD %d", int(i + 1));
                    valid = false;
                }
                break;
            case 'v':
                if (!owner || !owner->findVariable(words[i])) {
                    if (owner) owner->print("ERROR: \"%s\" DOES NOT EXIST", words[i].c_str());
                    valid = false;
                }
                break;
            default: break;
        }
    }
    return valid;
}

// The handler runs only after every placeholder has passed, so it can rely on a %v word naming a
// registered variable.
bool ConsoleCommand::invoke(std::vector<std::string>& words) const {
    if (!validate(words)) return false;
    if (!handler) return false;
    return handler(words, owner);
}

void Console::registerCommand(const std::string& pattern, ConsoleHandler handler,
                              const char* help) {
    ConsoleCommand command;
    // Cut by the same rules as a typed line, so that the two compare word by word.
    command.pattern = tokenize(pattern);
    command.handler = handler;
    command.owner = this;
    command.help = help;
    commands_.push_back(command);
}

// The first match in registration order is the only one tried: when its words fail validation, the
// line ends there and no later pattern gets a chance.
void Console::execute(const std::string& line) {
    std::vector<std::string> words = tokenize(line);
    for (const ConsoleCommand& registered : commands_) {
        if (!registered.matches(words)) continue;
        // A copy: the handler may register more commands and move the list.
        const ConsoleCommand command = registered;
        if (command.takesRest()) {
            // "%r": the rest of the line, its words joined by single spaces.
            const size_t last = command.pattern.size() - 1;
            // With the pattern SAY %r and the line SAY A B C, last is 1 and words[1] grows from
            // "A" to "A B C"; the resize then leaves two words, as many as the pattern has.
            for (size_t i = last + 1; i < words.size(); ++i) words[last] += " " + words[i];
            words.resize(last + 1);
        }
        command.invoke(words);
        return;
    }
    print("UNRECOGNIZED COMMAND.");
}

bool Console::registerIntVariable(const std::string& name, int32_t* storage) {
    // A name already taken keeps its first storage. The registry holds only the pointer, so the
    // storage must outlive the registration.
    if (findVariable(name)) return false;
    variables_.emplace_back(name, storage, Integer);
    return true;
}

bool Console::registerFloatVariable(const std::string& name, float* storage) {
    if (findVariable(name)) return false;
    variables_.emplace_back(name, storage, Float);
    return true;
}

bool Console::registerStringVariable(const std::string& name, std::string* storage) {
    if (findVariable(name)) return false;
    variables_.emplace_back(name, storage, String);
    return true;
}

bool Console::unregisterVariable(const std::string& name) {
    const size_t before = variables_.size();
    variables_.erase(std::remove_if(variables_.begin(), variables_.end(),
                                    [&](const ConsoleVariable& v) { return v.name() == name; }),
                     variables_.end());
    return variables_.size() != before;
}

// The pointer leads into the vector: registering or unregistering a variable can invalidate it, so
// look the name up again afterwards.
ConsoleVariable* Console::findVariable(const std::string& name) {
    for (ConsoleVariable& variable : variables_)
        if (variable.name() == name) return &variable;
    return nullptr;
}

int32_t ConsoleVariable::getInt() const {
    // The type is checked before the cast because storage_ is untyped. A mismatch gives -1, which
    // a stored value can equal, so check type() first.
    return type_ == Integer ? *static_cast<const int32_t*>(storage_) : -1;
}

float ConsoleVariable::getFloat() const {
    return type_ == Float ? *static_cast<const float*>(storage_) : -1.0f;
}

std::string ConsoleVariable::getString() const {
    return type_ == String ? *static_cast<const std::string*>(storage_) : std::string("-1");
}

bool ConsoleVariable::setInt(int32_t value) {
    if (type_ != Integer) return false;
    // With VOLUME's range of 0 to 100, 150 is stored as 100 and the call still returns true. A
    // variable without a row takes the value unchanged.
    if (spec_ != nullptr) value = std::clamp(value, spec_->low, spec_->high);
    *static_cast<int32_t*>(storage_) = value;
    return true;
}

bool ConsoleVariable::setFloat(float value) {
    if (type_ != Float) return false;
    *static_cast<float*>(storage_) = value;
    return true;
}

bool ConsoleVariable::setString(const std::string& value) {
    if (type_ != String) return false;
    *static_cast<std::string*>(storage_) = value;
    return true;
}
