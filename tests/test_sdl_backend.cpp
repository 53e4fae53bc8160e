// The SDL backend under SDL's dummy video driver: events pushed into SDL's
// queue come out as the game's messages and key states.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using platform::Message;
using platform::MessageKind;

// Each test opens a window, pushes SDL events by hand and then compares what drain() takes from
// the backend, or what keyState() says afterwards. Nothing reaches the backend at the moment of
// the push, so a check of a key's state comes after a drain. Opening and closing around each test
// gives it a window of its own.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its video part starts, so it is set before the window
        // opens. The last argument lets it replace a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::WindowOptions options;
        options.fullscreen = false;
        ASSERT_TRUE(b.openWindow(options)) << SDL_GetError();
        // A new window brings events of its own; taking them here leaves a test with just the
        // messages it caused.
        drain();
    }
    void TearDown() override { b.closeWindow(); }

    // Takes messages until none waits. takeMessage() is reached only after peekMessage() has said
    // yes, and either one's refusal ends the loop.
    std::vector<Message> drain() {
        std::vector<Message> out;
        Message m;
        while (b.peekMessage() && b.takeMessage(m)) out.push_back(m);
        return out;
    }

    // SDL_PushEvent copies the event, so a local one will do. It does not touch SDL's own keyboard
    // state: a modifier is known to the backend only from `mod` or from the modifier key's own
    // press pushed earlier.
    static void pushKey(bool down, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
                        bool repeat = false, uint16_t mod = KMOD_NONE) {
        SDL_Event e;
        // The event is a union; clearing it leaves zero in the fields not set below, the window's
        // id among them.
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    static void pushText(const char* text) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the array holds, so the zero left by SDL_zero still
        // ends a text that is too long.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }

    static void pushButton(bool down, uint8_t button) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }

    // `y` is the count of notches as SDL reports it. With SDL_MOUSEWHEEL_FLIPPED the sign is to be
    // turned round by the receiver.
    static void pushWheel(int32_t y, uint32_t direction) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        SDL_PushEvent(&e);
    }

    const platform::Backend& b = sdl::backend();
};

// A message as the tables below give it. Modifiers are left out; the two tests about them keep
// tables with a third column.
struct Expected {
    MessageKind kind;
    uint32_t code;
};

// An empty list asks that no message came at all. `what` names the case in a failure, since one
// test may call this many times.
void expectMessages(const std::vector<Message>& got, std::initializer_list<Expected> expected,
                    const char* what) {
    // The counts must agree before got[i] is read below. A failed ASSERT leaves this helper only;
    // the test that called it goes on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    size_t i = 0;
    for (const Expected& e : expected) {
        EXPECT_EQ(got[i].kind, e.kind) << what << " #" << i;
        EXPECT_EQ(got[i].code, e.code) << what << " #" << i;
        ++i;
    }
}

// Letters and digits give a KeyDown alone, their characters coming with SDL's text events. Enter,
// Escape, Backspace and Tab have no text event in SDL, so the backend adds the Char itself.
TEST_F(SdlBackendTest, KeysArriveAsVirtualKeysWithTheCharactersWindowsAdds) {
    const struct {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        std::initializer_list<Expected> messages;
        const char* what;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, {{MessageKind::KeyDown, 'A'}}, "a"},
        {SDLK_5, SDL_SCANCODE_5, {{MessageKind::KeyDown, '5'}}, "5"},
        {SDLK_F12, SDL_SCANCODE_F12, {{MessageKind::KeyDown, platform::VK_F12}}, "F12"},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, {{MessageKind::KeyDown, platform::VK_LEFT}}, "Left"},
        {SDLK_END, SDL_SCANCODE_END, {{MessageKind::KeyDown, platform::VK_END}}, "End"},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, {{MessageKind::KeyDown, 192}}, "back-quote"},
        {SDLK_RETURN,
         SDL_SCANCODE_RETURN,
         {{MessageKind::KeyDown, 13}, {MessageKind::Char, 13}},
         "Enter"},
        {SDLK_KP_ENTER,
         SDL_SCANCODE_KP_ENTER,
         {{MessageKind::KeyDown, 13}, {MessageKind::Char, 13}},
         "keypad Enter"},
        {SDLK_ESCAPE,
         SDL_SCANCODE_ESCAPE,
         {{MessageKind::KeyDown, 27}, {MessageKind::Char, 27}},
         "Escape"},
        {SDLK_BACKSPACE,
         SDL_SCANCODE_BACKSPACE,
         {{MessageKind::KeyDown, 8}, {MessageKind::Char, 8}},
         "Backspace"},
        {SDLK_TAB, SDL_SCANCODE_TAB, {{MessageKind::KeyDown, 9}, {MessageKind::Char, 9}}, "Tab"},
        {SDLK_F11, SDL_SCANCODE_F11, {}, "F11 stays in the backend"},
        {SDLK_F10, SDL_SCANCODE_F10, {}, "F10 is a system key"},
    };
    // Each key is pressed and let go before the drain. No table row lists anything for the
    // release, so a message for a key going up would make the count wrong.
    for (const auto& c : cases) {
        pushKey(true, c.sym, c.scancode);
        pushKey(false, c.sym, c.scancode);
        expectMessages(drain(), c.messages, c.what);
    }
    // F11 was pressed and released in the loop, and a press since the last query would still read
    // as down. False therefore shows that the press was not even recorded.
    EXPECT_FALSE(b.keyState(platform::VK_F11));
}

// The digit keys, by their key (the layout's digits) and, where the layout
// puts something else on them (AZERTY), by their place on the keyboard.
TEST_F(SdlBackendTest, EveryDigitKeyArrivesAsItsDigit) {
    // A table is needed because SDL's scancodes run from 1 to 9 and then 0, so SDL_SCANCODE_0 +
    // digit would be wrong. The keycodes are the characters' own values, which is why SDLK_0 +
    // digit works below.
    const SDL_Scancode places[10] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                     SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
                                     SDL_SCANCODE_8, SDL_SCANCODE_9};
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        const uint32_t vk = uint32_t('0' + digit);
        pushKey(true, SDLK_0 + digit, places[digit]);
        pushKey(false, SDLK_0 + digit, places[digit]);
        expectMessages(drain(), {{MessageKind::KeyDown, vk}}, "by key");
        // Without a usable keycode only the scancode can tell the digit: SDL_SCANCODE_7 must still
        // give '7', that is 48 + 7 = 55.
        pushKey(true, SDLK_UNKNOWN, places[digit]);
        pushKey(false, SDLK_UNKNOWN, places[digit]);
        expectMessages(drain(), {{MessageKind::KeyDown, vk}}, "by place");
    }
}

// A key's message carries the modifiers SDL gave with it, not those held
// when the message is taken: Ctrl+Z typed and let go within one pump.
TEST_F(SdlBackendTest, AKeyDownCarriesTheModifiersItCameWith) {
    // Five presses and three releases wait in the queue before the single drain, so five messages
    // are due. By then Ctrl has been let go, yet the first Z must carry it and the second must
    // not.
    pushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, false, KMOD_LCTRL);
    pushKey(true, SDLK_z, SDL_SCANCODE_Z, false, KMOD_LCTRL);
    pushKey(false, SDLK_z, SDL_SCANCODE_Z, false, KMOD_LCTRL);
    pushKey(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    pushKey(true, SDLK_z, SDL_SCANCODE_Z);
    pushKey(false, SDLK_z, SDL_SCANCODE_Z);
    // No Shift, Alt or Ctrl key is pressed for these two, so their modifiers can come only from
    // the event. Left and right keys end in the same bit.
    pushKey(true, SDLK_y, SDL_SCANCODE_Y, false, KMOD_RSHIFT | KMOD_RCTRL);
    pushKey(true, SDLK_s, SDL_SCANCODE_S, false, KMOD_LALT | KMOD_RCTRL);
    const std::vector<Message> got = drain();
    ASSERT_EQ(got.size(), 5u);
    const struct {
        uint32_t code, modifiers;
    } expected[] = {
        {platform::VK_CONTROL, platform::kModCtrl},
        {'Z', platform::kModCtrl},
        {'Z', 0},
        {'Y', platform::kModShift | platform::kModCtrl},
        {'S', platform::kModAlt | platform::kModCtrl},
    };
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, MessageKind::KeyDown);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].modifiers, expected[i].modifiers);
    }
}

TEST_F(SdlBackendTest, HeldKeysRepeatTheirMessages) {
    pushKey(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    // SDL marks the repeats of a held key. The repeat gives the KeyDown and the Char again, and
    // the release nothing: 2 presses times 2 messages are the 4 expected.
    pushKey(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, true);
    pushKey(false, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    expectMessages(drain(),
                   {{MessageKind::KeyDown, 8},
                    {MessageKind::Char, 8},
                    {MessageKind::KeyDown, 8},
                    {MessageKind::Char, 8}},
                   "Backspace held");
}

TEST_F(SdlBackendTest, TypedTextGivesOnlyAsciiCharacters) {
    // One text event may hold several characters; each becomes a Char message, in order.
    pushText("a`~");
    // The accented letter is two bytes in UTF-8, both above 127. Both are dropped without losing
    // the Z behind them. Z is no hexadecimal digit, so the escape ends before it; a letter from A
    // to F there would be read as part of the escape.
    pushText("\xC3\xA9Z");  // e with an acute accent, then Z
    expectMessages(drain(),
                   {{MessageKind::Char, 'a'},
                    {MessageKind::Char, '`'},
                    {MessageKind::Char, '~'},
                    {MessageKind::Char, 'Z'}},
                   "text");
}

TEST_F(SdlBackendTest, KeysTypedWithAltAreSystemKeysButAltGrIsNot) {
    // These events carry no modifier bits, so the backend must remember the Alt press itself to
    // hold back the 1 and its text.
    pushKey(true, SDLK_LALT, SDL_SCANCODE_LALT);
    pushKey(true, SDLK_1, SDL_SCANCODE_1);
    pushText("1");
    expectMessages(drain(), {}, "Alt+1");
    // Held-back keys give no message, but their state is still kept, for code that asks for keys
    // instead of reading messages.
    EXPECT_TRUE(b.keyState(platform::VK_MENU));
    EXPECT_TRUE(b.keyState('1'));

    // Ctrl with Alt is AltGr: keys and text go through.
    pushKey(true, SDLK_RCTRL, SDL_SCANCODE_RCTRL);
    // Alt is still down from above. Ctrl's own press already goes through, as the expected list
    // shows.
    pushKey(true, SDLK_q, SDL_SCANCODE_Q);
    pushText("@");
    expectMessages(drain(),
                   {{MessageKind::KeyDown, platform::VK_CONTROL},
                    {MessageKind::KeyDown, 'Q'},
                    {MessageKind::Char, '@'}},
                   "AltGr+q");
    pushKey(false, SDLK_LALT, SDL_SCANCODE_LALT);
    drain();
    // The query above has used up the Alt press, so this reads the key's present state and not a
    // remembered press.
    EXPECT_FALSE(b.keyState(platform::VK_MENU));
}

TEST_F(SdlBackendTest, KeyStateIsDownOrPressedSinceTheLastQuery) {
    pushKey(true, SDLK_SPACE, SDL_SCANCODE_SPACE);
    drain();
    EXPECT_TRUE(b.keyState(platform::VK_SPACE));
    // Asked twice, because a query uses up the remembered press but must not make a key that is
    // still held read as up.
    EXPECT_TRUE(b.keyState(platform::VK_SPACE));
    pushKey(false, SDLK_SPACE, SDL_SCANCODE_SPACE);
    drain();
    EXPECT_FALSE(b.keyState(platform::VK_SPACE));

    // Pressed and released between two queries: seen once.
    pushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    pushKey(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    drain();
    // The key is already up here; the true answer comes from the remembered press alone, and
    // asking clears it. Without that memory a tap shorter than a frame would be lost.
    EXPECT_TRUE(b.keyState(platform::VK_CONTROL));
    EXPECT_FALSE(b.keyState(platform::VK_CONTROL));
    // A code far beyond the virtual keys reads as up.
    EXPECT_FALSE(b.keyState(4096));
}

TEST_F(SdlBackendTest, MouseMotionIsNotAMessage) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 10;
    SDL_PushEvent(&e);
    // A caller that wants the pointer asks cursorPosition() for it.
    expectMessages(drain(), {}, "motion");
}

// The close box (the window event) and SDL's own quit request each give one
// quit message, ahead of input still waiting, as a termination signal does.
TEST_F(SdlBackendTest, CloseBoxBecomesOneQuitMessageAheadOfWaitingInput) {
    struct Case {
        const char* name;
        bool windowEvent;
    } cases[] = {{"close box", true}, {"SDL quit", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new window, so nothing of the first case's quit is left over for
        // the second.
        b.closeWindow();
        platform::WindowOptions options;
        options.fullscreen = false;
        ASSERT_TRUE(b.openWindow(options));
        // Pushed before the quit events but expected after the Quit message, so the order of the
        // queue alone does not decide.
        pushKey(true, SDLK_a, SDL_SCANCODE_A);
        SDL_Event e;
        SDL_zero(e);
        e.type = c.windowEvent ? SDL_WINDOWEVENT : SDL_QUIT;
        if (c.windowEvent) e.window.event = SDL_WINDOWEVENT_CLOSE;
        // The same event goes in twice, and the two must melt into one Quit message.
        SDL_PushEvent(&e);
        SDL_PushEvent(&e);
        expectMessages(drain(), {{MessageKind::Quit, 0}, {MessageKind::KeyDown, 'A'}}, c.name);
    }
}

TEST_F(SdlBackendTest, MouseButtonsArriveInOrder) {
    pushButton(true, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_MIDDLE);
    pushButton(false, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_RIGHT);
    pushButton(false, SDL_BUTTON_MIDDLE);
    pushButton(true, SDL_BUTTON_X1);  // no message of its own
    pushButton(false, SDL_BUTTON_RIGHT);
    expectMessages(drain(),
                   {{MessageKind::LeftDown, 0},
                    {MessageKind::MiddleDown, 0},
                    {MessageKind::LeftUp, 0},
                    {MessageKind::RightDown, 0},
                    {MessageKind::MiddleUp, 0},
                    {MessageKind::RightUp, 0}},
                   "buttons");
    // Both start outside the accepted range, so a position that was not filled in fails the check.
    // The range is the 800 by 600 screen: x from 0 to 799, y from 0 to 599.
    int x = -1, y = -1;
    b.cursorPosition(x, y);
    EXPECT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600) << x << "," << y;
}

// Each button's message carries the modifier keys held when it came, in the
// order of the events; the wheel's notches are signed, up positive.
TEST_F(SdlBackendTest, ButtonsAndTheWheelCarryTheModifiersTheyCameWith) {
    // SDL's button and wheel events have no modifier field, so the backend must follow the
    // modifier keys in step with the queue. The left button goes down under Ctrl and comes up
    // under Shift, because Ctrl is let go in between.
    pushKey(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    pushButton(true, SDL_BUTTON_LEFT);
    pushKey(true, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT);
    pushWheel(2, SDL_MOUSEWHEEL_NORMAL);
    pushKey(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
    pushButton(false, SDL_BUTTON_LEFT);
    pushButton(true, SDL_BUTTON_MIDDLE);
    pushKey(false, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT);
    pushButton(true, SDL_BUTTON_RIGHT);
    pushWheel(-1, SDL_MOUSEWHEEL_NORMAL);
    // Flipped, 3 notches count as -3. The code is unsigned, so a negative count travels wrapped
    // round, -1 as 4294967295, and a reader turns it back to a signed number.
    pushWheel(3, SDL_MOUSEWHEEL_FLIPPED);
    pushWheel(0, SDL_MOUSEWHEEL_NORMAL);  // a sideways turn: no message
    std::vector<Message> got;
    // The modifier keys' presses give KeyDown messages of their own; they are left out so that the
    // table lists just buttons and wheel.
    for (const Message& m : drain())
        if (m.kind != MessageKind::KeyDown) got.push_back(m);
    const struct {
        MessageKind kind;
        uint32_t code, modifiers;
    } expected[] = {
        {MessageKind::LeftDown, 0, platform::kModCtrl},
        {MessageKind::Wheel, 2, platform::kModCtrl | platform::kModShift},
        {MessageKind::LeftUp, 0, platform::kModShift},
        {MessageKind::MiddleDown, 0, platform::kModShift},
        {MessageKind::RightDown, 0, 0},
        {MessageKind::Wheel, uint32_t(-1), 0},
        {MessageKind::Wheel, uint32_t(-3), 0},
    };
    // Stops the test before the loop could read past the end of the table.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].modifiers, expected[i].modifiers);
    }
}

TEST_F(SdlBackendTest, TerminationSignalBecomesOneQuitMessageAheadOfWaitingInput) {
    // Input still waiting when the signal arrives is taken after the quit
    // message, so the main loop ends at its next pass.
    pushKey(true, SDLK_a, SDL_SCANCODE_A);
    pushText("a");
    Message first;
    // Takes the key's message and leaves the text waiting, so the signal arrives with input half
    // taken.
    ASSERT_TRUE(b.takeMessage(first));
    EXPECT_EQ(first.kind, MessageKind::KeyDown);
    // raise() returns only after the handler has run, so the signal is already noted at the drain.
    // Without the backend's handler, SIGTERM would end the test program here.
    std::raise(SIGTERM);
    expectMessages(drain(), {{MessageKind::Quit, 0}, {MessageKind::Char, 'a'}}, "SIGTERM");
}

TEST_F(SdlBackendTest, GameControllerDrivesPlayerOneKeys) {
    // The dummy window never has the focus SDL wants for controller events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL checks the version to know the layout of the description; the callbacks stay null from
    // SDL_zero.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // An SDL built without virtual joysticks cannot run this test, which is skipped and not
    // failed.
    if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    drain();  // the controller is opened on its arrival
    if (!SDL_IsGameController(index))
        GTEST_SKIP() << "the virtual joystick has no controller mapping";

    // Values set on the virtual joystick become SDL events only when the joysticks are updated;
    // the drain then lets the backend turn them into keys.
    auto update = [&] {
        SDL_JoystickUpdate();
        return drain();
    };
    // The stick goes fully left, -32768 being the axis's lowest value, and the trigger is fully
    // pulled at 32767. Right and Ctrl are checked too, to show that no other direction or key
    // comes along.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    update();
    EXPECT_TRUE(b.keyState(platform::VK_LEFT));
    EXPECT_FALSE(b.keyState(platform::VK_RIGHT));
    EXPECT_TRUE(b.keyState(platform::VK_SPACE));
    EXPECT_TRUE(b.keyState(platform::VK_MENU));
    EXPECT_FALSE(b.keyState(platform::VK_CONTROL));

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, 1);
    const std::vector<Message> messages = update();
    // The stick, the trigger and A are still held but give no new messages. Alt reads as down from
    // the controller, and yet End is not held back as a key typed with Alt on the keyboard is.
    expectMessages(messages, {{MessageKind::KeyDown, platform::VK_END}}, "Y");

    // Unplugged: every key it held is up.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    // The backend learns of the removal from an event, so the keys go up only after this update.
    // Each was queried above, so no remembered press can make it read as down.
    update();
    EXPECT_FALSE(b.keyState(platform::VK_LEFT));
    EXPECT_FALSE(b.keyState(platform::VK_SPACE));
    EXPECT_FALSE(b.keyState(platform::VK_MENU));
}

TEST_F(SdlBackendTest, AudioVoicesPlayStopAndGoWithTheDevice) {
    // Set before openAudio(), since SDL picks the audio driver when its audio part starts.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(b.openAudio()) << SDL_GetError();
    // One second of 8-bit mono silence, far longer than this test.
    std::vector<uint8_t> pcm(22050, 0x80);
    platform::SampleFormat format;
    format.bitsPerSample = 8;
    const platform::SampleId sample = b.createSample(pcm.data(), uint32_t(pcm.size()), format);
    ASSERT_GE(sample, 0);
    platform::SampleFormat odd = format;
    odd.bitsPerSample = 12;
    // A width of 12 bits is refused with -1; valid ids start at 0.
    EXPECT_EQ(b.createSample(pcm.data(), uint32_t(pcm.size()), odd), -1);

    // Two voices share one sample, and each must have its own id and its own playing state:
    // stopping the first below leaves the second running.
    const platform::VoiceId a = b.createVoice(sample);
    const platform::VoiceId c = b.createVoice(sample);
    ASSERT_GE(a, 0);
    ASSERT_NE(a, c);
    EXPECT_FALSE(b.isVoicePlaying(a));
    EXPECT_TRUE(b.playVoice(a, false));
    EXPECT_TRUE(b.playVoice(c, true));
    EXPECT_TRUE(b.isVoicePlaying(a));
    b.stopVoice(a);
    EXPECT_FALSE(b.isVoicePlaying(a));
    EXPECT_TRUE(b.isVoicePlaying(c));
    b.destroyVoice(c);
    // A destroyed voice's id may still be asked about: it reads as not playing, and a request to
    // play it is refused.
    EXPECT_FALSE(b.isVoicePlaying(c));
    EXPECT_FALSE(b.playVoice(c, false));

    // Closing ends samples and voices together. The first voice was stopped but not destroyed, and
    // its id is refused all the same, so ids must not be kept across a closing.
    b.closeAudio();
    EXPECT_EQ(b.createVoice(sample), -1);
    EXPECT_FALSE(b.playVoice(a, false));
}

}  // namespace
