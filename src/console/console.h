// The drop-down console: its picture and slide, the input line, the log, and
// the registry of commands and variables that runs typed and scripted lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/settings_table.h"
#include "gfx/bitmap_font.h"

class Display;
class Sprite;
class Console;

enum ConsoleState : uint32_t { Closed = 0, Open = 1, Opening = 2, Closing = 3 };

// A command handler: word 0 is the command word. The handler may change the
// list; it is discarded after the call.
using ConsoleHandler = bool (*)(std::vector<std::string>& words, Console* console);

// Cuts a line into words: spaces separate, double quotes group and are dropped.
std::vector<std::string> tokenize(const std::string& line);

struct ConsoleCommand {
    std::vector<std::string> pattern;
    ConsoleHandler handler = nullptr;
    Console* owner = nullptr;
    const char* help = nullptr;

    // A pattern ending in "%r" takes one word or more there: the handler
    // gets the rest of the line as its last word.
    bool takesRest() const;
    bool matches(const std::vector<std::string>& words) const;
    bool validate(const std::vector<std::string>& words) const;
    bool invoke(std::vector<std::string>& words) const;
};

class ConsoleVariable {
public:
    // A name of the settings table gets its row: its range and help.
    ConsoleVariable(std::string name, void* storage, ConsoleVarType type)
        : name_(std::move(name)),
          storage_(storage),
          type_(type),
          spec_(findSetting(name_.c_str())) {}

    std::string name() const { return name_; }
    ConsoleVarType type() const { return type_; }
    // The table's row of this name, or null for a name it does not hold.
    const SettingSpec* spec() const { return spec_; }
    int32_t getInt() const;
    float getFloat() const;
    std::string getString() const;
    // A value beyond the row's range is stored as the nearer end of it, as a
    // typed number beyond the int32 range stops at its end.
    bool setInt(int32_t value);
    bool setFloat(float value);
    bool setString(const std::string& value);

private:
    std::string name_;
    void* storage_;
    ConsoleVarType type_;
    const SettingSpec* spec_;
};

// Asked before SET changes a variable: false refuses the change, and the
// guard has said why.
using SetGuard = bool (*)(const ConsoleVariable& variable, Console* console);

class Console {
public:
    explicit Console(Display* display);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void loadBackground(const std::string& path);
    BitmapFont& font() { return font_; }
    ConsoleState state() const { return state_; }
    void open();
    void close();
    bool onChar(uint32_t ch);
    bool onKeyDown(uint32_t vk);
    void draw();

    // Every line that reaches the log is also written to standard output,
    // until a write there fails (a closed pipe, a full disk): from then on the
    // copy is no longer made, and the log goes on.
    void addLine(const std::string& text);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setOutputEnabled(bool enabled) { outputEnabled_ = enabled; }
    bool outputEnabled() const { return outputEnabled_; }
    unsigned maxInputLength() const;

    // Registry and parser.
    void execute(const std::string& line);
    // The help is one line that HELP shows beside the pattern (none when null).
    void registerCommand(const std::string& pattern, ConsoleHandler handler,
                         const char* help = nullptr);
    bool registerIntVariable(const std::string& name, int32_t* storage);
    bool registerFloatVariable(const std::string& name, float* storage);
    bool registerStringVariable(const std::string& name, std::string* storage);
    bool unregisterVariable(const std::string& name);
    ConsoleVariable* findVariable(const std::string& name);
    // One guard at most; null lets every SET through.
    void setSetGuard(SetGuard guard) { setGuard_ = guard; }
    SetGuard setGuard() const { return setGuard_; }
    // GET, SET, CMDLIST, VARLIST; once per console.
    void registerBuiltins();
    // HELP and HELP NAME: registered by the program after its own commands,
    // so that a fresh console lists the four built-ins alone.
    void registerHelp();

    const std::vector<ConsoleCommand>& commands() const { return commands_; }
    const std::vector<ConsoleVariable>& variables() const { return variables_; }

    // Read access for tests and the completion of Tab.
    const std::vector<std::string>& log() const { return log_; }
    const std::string& input() const { return input_; }
    int32_t scroll() const { return scroll_; }
    float slideOffset() const { return slideOffset_; }
    bool dirty() const { return dirty_; }

private:
    void recompose();
    void completeInput();
    void copyToStandardOutput(const std::string& text);

    bool builtinsRegistered_ = false;
    bool outputEnabled_ = true;
    bool standardOutputBroken_ = false;
    BitmapFont font_;
    int32_t lineSpacing_ = 2;
    int32_t margin_ = 4;
    float slideOffset_ = 0.0f;
    float slideSpeed_ = 0.45f;
    ConsoleState state_ = Closed;
    Sprite* canvas_ = nullptr;
    Sprite* background_ = nullptr;
    Display* display_ = nullptr;
    std::vector<std::string> log_;
    int32_t scroll_ = 0;
    bool dirty_ = true;
    std::string input_;
    int32_t lastTime_ = 0;
    std::vector<ConsoleCommand> commands_;
    std::vector<ConsoleVariable> variables_;
    int lastTabCandidates_ = 0;
    SetGuard setGuard_ = nullptr;
};
